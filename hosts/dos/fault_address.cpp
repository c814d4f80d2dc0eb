// Under DOS the program runs in one segment: a fault's address is that
// segment and the offset the raising call returns to.
#include "host/fault_address.h"

#include <cstdint>

CodeAddress FaultAddress(const ErrorSite&, const void* raisedFrom) {
    uint16_t segment;
    asm("movw %%cs, %0" : "=r"(segment));
    return {segment, static_cast<uint16_t>(reinterpret_cast<uintptr_t>(raisedFrom))};
}
