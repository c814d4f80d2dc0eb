// How the video buffer reaches a terminal that speaks ECMA-48. The encoder
// keeps a copy of what the terminal was last sent and turns the difference
// into the bytes that change only those cells: each cell with its own pen,
// glyphs in UTF-8 or the DEC line-drawing set, the cursor moved the shortest
// way. Nothing relies on the terminal erasing in the current background colour.
#pragma once
#include <cstdint>
#include <string>

// The part of the terminal the encoder writes to, and how it draws glyphs.
struct ScreenGeometry {
    int rows = 25;
    int columns = 80;
    bool utf8 = true;
};

// Forgets what the terminal shows: the next update clears it in its own
// colours and paints every cell of the video buffer that fits.
void ScreenEncoderForget(const ScreenGeometry& geometry);
// The bytes that bring the terminal from what it was last sent to the video
// buffer, ending with the cursor at the console's, shown. Without
// `placeCursor` (cells stored behind the cursor's back, as the screen writer
// does) the cursor stays hidden where the cells ended, and is put back by the
// next update that places it. Empty when nothing changed.
std::string ScreenEncoderUpdate(bool placeCursor = true);
// The terminal's own colours and the ASCII set were set by bytes of the
// caller's (the end of the program).
void ScreenEncoderAfterReset();
// Column 1 of this row is where a way out leaves the cursor: the row below
// the last one with anything drawn on it, within the terminal.
int ScreenEncoderRowBelowDrawing();

// The SGR parameters that select a PC attribute's colours: "97;40", and ";5"
// for blink.
std::string SgrParametersOf(uint8_t attribute);
