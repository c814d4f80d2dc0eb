#include "core/video_buffer.h"

#include "core/code_page_437.h"

namespace {

// The PC's screen after start-up: blank in light grey on black, the cursor
// home. Built by the compiler, so a run that never draws pays nothing for it.
constexpr VideoMemory StartUpScreen() {
    VideoMemory memory{};
    for (int at = 0; at < videoBufferSize; at += 2) {
        memory.cells[at] = ' ';
        memory.cells[at + 1] = 0x07;
    }
    return memory;
}

} // namespace

constinit VideoMemory video = StartUpScreen();

void SetCell(int cell, uint8_t character, uint8_t attribute) {
    uint8_t* bytes = &video.cells[cell * 2];
    if (bytes[0] == character && bytes[1] == attribute) return;
    bytes[0] = character;
    bytes[1] = attribute;
    video.changed[cell / 8] = static_cast<uint8_t>(video.changed[cell / 8] | 1 << cell % 8);
}

bool TakeCellChange(int cell) {
    uint8_t bit = static_cast<uint8_t>(1 << cell % 8);
    bool changed = video.changed[cell / 8] & bit;
    video.changed[cell / 8] = static_cast<uint8_t>(video.changed[cell / 8] & ~bit);
    return changed;
}

int LastDrawnRow() {
    for (int row = screenRows; row > 0; --row)
        for (int column = 0; column < screenColumns; ++column)
            if (!Cp437IsBlank(videoBuffer[((row - 1) * screenColumns + column) * 2])) return row;
    return 0;
}
