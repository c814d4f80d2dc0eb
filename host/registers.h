// The register record a software interrupt takes and returns.
#pragma once
#include <cstdint>

// Each field carries the 16 bits of its register; a value from 8000h to FFFFh
// reads as that value minus 65,536. No segment registers.
struct Registers {
    int16_t ax = 0;
    int16_t bx = 0;
    int16_t cx = 0;
    int16_t dx = 0;
    int16_t bp = 0;
    int16_t si = 0;
    int16_t di = 0;
    int16_t flags = 0;
};
