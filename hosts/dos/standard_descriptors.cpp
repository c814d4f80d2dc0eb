// DOS opens a program's standard handles itself.
#include "host/standard_descriptors.h"

void OpenClosedStandardDescriptors() {}
