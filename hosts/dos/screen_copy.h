// The DOS host's copy of the program's screen into the adapter's text
// buffer: only the cells the console changed, and the buffer never read. On a
// CGA, any access while the beam draws shows as snow.
#pragma once
#include <cstdint>

// A store of one cell's character and attribute bytes at `offset` (even).
using CellStore = void (*)(uint16_t offset, uint8_t character, uint8_t attribute);

// Stores each cell of the video memory the console changed since the last
// copy, or every cell where `all` (the buffer's first copy: what it held
// before is not the program's).
void CopyChangedCells(bool all, CellStore store);

// Where every cell is a space in one attribute (the clear each alert begins
// with, which the BIOS can store at once): that attribute; else -1.
int BlankScreenAttribute();

// Takes every cell's change mark: the cells reached the buffer another way.
void ForgetCellChanges();
