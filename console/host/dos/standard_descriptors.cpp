// DOS opens a program's standard handles itself.
#include "console/host/standard_descriptors.h"

void OpenClosedStandardDescriptors() {}
