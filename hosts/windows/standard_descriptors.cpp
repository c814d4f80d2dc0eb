#include "host/standard_descriptors.h"

// On Windows a standard handle that was never given is null: writes to it fail
// and go nowhere, and the program opens its devices by handle, never by number,
// so no file can take a standard handle's place. There is nothing to open.
void OpenClosedStandardDescriptors() {}
