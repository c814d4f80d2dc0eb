// The real text buffer under DOS.
#pragma once
#include <cstdint>

// B000h where the BIOS equipment word says monochrome, else B800h.
uint16_t VideoMemorySegment();
