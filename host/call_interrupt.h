// Raises a software interrupt with the registers of one record and stores the
// registers as the handler left them into another.
#pragma once
#include <cstdint>

#include "host/registers.h"

// The flags an interrupt call takes from the input record: carry, parity,
// auxiliary carry, zero, sign, trap, interrupt enable, direction, overflow.
constexpr uint16_t inputFlagsMask = 0x0FD5;
constexpr int16_t dosInterrupt = 0x21;

// What DOS's drive query (function 36h) measures here, as the help says it:
// the default drive under DOS, the drive of the current directory elsewhere.
extern const char measuredDriveLine[];

// A number outside 0-255 is refused: nothing is raised, the output stays as it
// was and the number becomes -1. The input is read whole before the interrupt
// and the output written whole after it, so one record may serve as both.
void CallInterrupt(int16_t& interruptNumber, const Registers& input, Registers& output);
