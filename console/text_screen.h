// The console's screen services: clearing, colours, the cursor and printing,
// on the one text screen (the video buffer), which the terminal shows.
#pragma once
#include <cstdint>

#include "core/basic_string.h"
#include "core/runtime_error.h"
#include "core/video_buffer.h"

// All 25 rows blank in the current colours; the cursor to row 1, column 1.
// The first clear screen turns the terminal's cells over to the screen.
void ClearScreen();
// Foreground 0-31 (16 and up blink), background 0-15 (only 0-7 count).
void SetColours(int foreground, int background);
// Row 1-25, column 1-80.
void PlaceCursor(int row, int column);
// The text at the cursor, then a line break. Code 7 rings the bell once any
// tone has ended and writes no cell.
void PrintLine(const BasicString& text);
// Starts a new line unless the cursor is at column 1, then prints the line.
void PrintOnNewLine(const BasicString& text);
// The code in the cell as the screen writer or printing left it; 0 reads as 32.
int ReadScreenCharacter(int row, int column, const ErrorSite& site);

int CursorRow();
int CursorColumn();
uint8_t CurrentAttribute();

// The screen as the PC starts: blank in 07h, cursor home, colours 7 on 0, and
// not yet cleared by the program.
void TextScreenReset();
