// Where an error report says a fault was raised.
#pragma once
#include "core/runtime_error.h"

// On a PC, the segment and offset of the code the fault was raised from
// (`raisedFrom`, the return address of the raising call); on a host without
// one, the module's segment and the site's offset in it.
CodeAddress FaultAddress(const ErrorSite& site, const void* raisedFrom);
