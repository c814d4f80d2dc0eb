// The one text screen: 25 rows of 80 cells kept as the PC keeps them, a
// 4,000-byte video buffer of character byte then attribute byte, row after row.
// Printing and clearing write into it, the direct screen writer stores into the
// same bytes, and the terminal shows it.
#pragma once
#include <cstdint>

#include "console/basic_string.h"
#include "console/runtime_error.h"

constexpr int screenRows = 25;
constexpr int screenColumns = 80;
constexpr int videoBufferSize = screenRows * screenColumns * 2;

extern uint8_t videoBuffer[videoBufferSize];

// All 25 rows blank in the current colours; the cursor to row 1, column 1.
// The first clear screen turns the terminal over to the program.
void ClearScreen();
// Foreground 0-31 (16 and up blink), background 0-15 (only 0-7 count).
void SetColours(int foreground, int background);
// Row 1-25, column 1-80.
void PlaceCursor(int row, int column);
// The text at the cursor, then a line break. Code 7 rings the bell once any
// tone has ended and writes no cell.
void PrintLine(const BasicString& text);
// The text at the cursor, with no line break.
void PrintText(const BasicString& text);
// Starts a new line unless the cursor is at column 1, then prints the line.
void PrintOnNewLine(const BasicString& text);
// The code in the cell as the screen writer or printing left it; 0 reads as 32.
int ReadScreenCharacter(int row, int column, const ErrorSite& site);

int CursorRow();
int CursorColumn();
uint8_t CurrentAttribute();

// Tests: a fresh screen (blank in 07h, cursor home, colours 7 on 0), with the
// terminal never taken over by a clear screen.
void ResetTextScreenForTest();
