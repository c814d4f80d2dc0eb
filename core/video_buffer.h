// The PC's text video memory: 25 rows of 80 cells, a 4,000-byte buffer of
// character byte then attribute byte, row after row, and the position of the
// hardware cursor. The console prints into it, the direct screen writer stores
// into it, and the terminal shows it.
#pragma once
#include <cstdint>

constexpr int screenRows = 25;
constexpr int screenColumns = 80;
constexpr int videoBufferSize = screenRows * screenColumns * 2;

constexpr int screenCells = screenRows * screenColumns;

struct VideoMemory {
    uint8_t cells[videoBufferSize];
    int cursorRow = 1;    // 1-25
    int cursorColumn = 1; // 1-80
    // A bit a cell, set where the console changed it: what a host that copies
    // the cells elsewhere has still to copy.
    uint8_t changed[screenCells / 8];
};

extern VideoMemory video;
// The cells by their old name: character byte, attribute byte, cell after cell.
inline uint8_t (&videoBuffer)[videoBufferSize] = video.cells;

// Stores the character and attribute of cell `cell` (0-1999, row after row),
// marking it changed if either differs.
void SetCell(int cell, uint8_t character, uint8_t attribute);

// Whether the cell changed since this was last asked of it.
bool TakeCellChange(int cell);

// The last row (1-25) with a cell that shows something, or 0 when all is blank.
int LastDrawnRow();
