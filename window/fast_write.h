// The direct screen writer: stores a string with one attribute straight into
// the video buffer, without moving the cursor or touching the console's colours.
#pragma once
#include <cstdint>

#include "core/basic_string.h"

// Characters go to consecutive cells from (row, column), wrapping to column 1
// of the next row; every character is stored as it is (7, 10 and 13 too), with
// the low 8 bits of `attribute`. On a colour adapter each byte store waits for
// the start of a horizontal retrace, as on the PC.
void FastWrite(const BasicString& text, const int16_t& row, const int16_t& column,
               const int16_t& attribute);
