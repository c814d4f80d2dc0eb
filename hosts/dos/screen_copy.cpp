/*
 * Walks the cells of `video`, character then attribute, to store them, test for a blank screen or
 * drop their change marks.
 */
#include "hosts/dos/screen_copy.h"

#include "core/video_buffer.h"

void CopyChangedCells(bool all, CellStore store) {
    for (int cell = 0; cell < screenCells; ++cell) {
        // Taken even where `all` is set, or the next copy would store the cell again.
        bool changed = TakeCellChange(cell);
        if (!all && !changed) continue;
        store(static_cast<uint16_t>(cell * 2), video.cells[cell * 2], video.cells[cell * 2 + 1]);
    }
}

int BlankScreenAttribute() {
    for (int cell = 0; cell < screenCells; ++cell)
        if (video.cells[cell * 2] != ' ' || video.cells[cell * 2 + 1] != video.cells[1]) return -1;
    return video.cells[1];
}

void ForgetCellChanges() {
    for (int cell = 0; cell < screenCells; ++cell) TakeCellChange(cell);
}
