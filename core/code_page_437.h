// What each code page 437 character looks like on a terminal.
#pragma once
#include <cstdint>
#include <string_view>

// The Unicode code point of the glyph of each code; 0 shows as a blank.
extern const char32_t codePage437[256];

// The glyph as UTF-8 (1 to 3 bytes).
std::string_view Cp437Utf8(uint8_t code);

// For terminals without UTF-8: the DEC special graphics character that draws
// the code (double lines drawn single), or 0 where there is none.
char Cp437DecGraphics(uint8_t code);
// A plain ASCII stand-in for codes with no DEC drawing.
char Cp437AsciiStandIn(uint8_t code);

// Codes that show as an empty cell.
bool Cp437IsBlank(uint8_t code);
