// Text to number and number to text, as the console renders and reads them.
#pragma once
#include <cstdint>
#include <string_view>

#include "core/basic_string.h"

// The value of the number at the start of `text`: blanks, tabs, CR and LF are
// skipped anywhere in it; a sign, digits, a point and an exponent after E or D;
// or &H / &O (or & alone) and hex or octal digits. Reading stops at the first
// character that cannot continue the number; no number gives 0.
// A value beyond double precision stops the program with "Overflow"; a "%"
// after a number that is not a whole 16-bit value with "Type mismatch".
double TextToNumber(std::string_view text);

// A blank before zero and positive values, "-" before negative ones, then the
// digits, with no trailing blank: " 45", "-25".
BasicString NumberToText(int16_t value);
