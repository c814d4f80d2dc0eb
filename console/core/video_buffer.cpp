/*
 * Holds the video memory and searches it from the bottom row upwards for the last non-blank
 * character.
 */
#include "console/core/video_buffer.h"

#include "console/core/code_page_437.h"

VideoMemory video;

// Rows count from 1, so 0 means a blank screen.
int LastDrawnRow() {
    for (int row = screenRows; row > 0; --row)
        for (int column = 0; column < screenColumns; ++column)
            if (!Cp437IsBlank(videoBuffer[((row - 1) * screenColumns + column) * 2])) return row;
    return 0;
}
