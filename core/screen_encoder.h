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
// The bytes that bring the terminal's cells from what it was last sent to the
// video buffer; the terminal's cursor is left where they end. Empty when no
// cell changed.
//
// A terminal smaller than 80x25 shows a window onto the screen: the part that
// holds what is drawn, with a row below it for the shell's prompt where it
// fits. Every row ends as a line of its own (an explicit move to the next,
// never the terminal's wrap), and every cell goes out in its own colours.
std::string ScreenEncoderCells();
// The cursor put at the console's and, with `show`, shown.
std::string ScreenEncoderCursor(bool show = true);
// The cursor hidden (cells stored behind its back, as the screen writer does,
// leave it where they end: hidden there, until it is placed again).
std::string ScreenEncoderHideCursor();
// The terminal's own colours and the ASCII set were set by bytes of the
// caller's (the end of the program).
void ScreenEncoderAfterReset();
// Whether any glyph went out in the DEC line-drawing set (then the end puts
// the ASCII set back; otherwise the character set is never touched).
bool ScreenEncoderUsedLineDrawing();
// Column 1 of this row is where a way out leaves the cursor: the terminal's
// row below the last one with anything drawn on it. One more than the
// terminal's rows where the drawing reaches its last row: the way out then
// needs a line feed there.
int ScreenEncoderRowBelowDrawing();
// The bytes that put the cursor at column 1 of a line of its own below
// everything drawn, where the console's cursor is not already there: where
// the shell's prompt is to start.
std::string ScreenEncoderLeave();

// The SGR parameters that select a PC attribute's colours: "97;40", and ";5"
// for blink.
std::string SgrParametersOf(uint8_t attribute);
