#include "window/fast_write.h"

#include <cstring>

#include "console/text_screen.h"
#include "host/pc_video.h"
#include "tests/test_support.h"

namespace {

void Write(const BasicString& text, int row, int column, int attribute) {
    int16_t r = static_cast<int16_t>(row), c = static_cast<int16_t>(column),
            a = static_cast<int16_t>(attribute);
    FastWrite(text, r, c, a);
}

class FastWriteTest : public ConsoleTest {};

TEST_F(FastWriteTest, StoresConsecutiveCellsWrappingToTheNextRow) {
    Write("abc", 2, 79, 0x1E);
    EXPECT_EQ(ScreenText(2, 79, 80), "ab");
    EXPECT_EQ(ScreenText(3, 1, 1), "c");
    EXPECT_EQ(ScreenAttribute(3, 1), 0x1E);
    EXPECT_EQ(ReadScreenCharacter(2, 80, {&volgaugeModule, 0}), 'b');
}

TEST_F(FastWriteTest, FirstAndLastCells) {
    Write("A", 1, 1, 7);
    EXPECT_EQ(videoBuffer[0], 'A');
    Write("Z", 25, 80, 7);
    EXPECT_EQ(videoBuffer[1999 * 2], 'Z');
    Write("YZ", 25, 80, 7); // past the last cell: stored nowhere, nothing breaks
    EXPECT_EQ(videoBuffer[1999 * 2], 'Y');
}

TEST_F(FastWriteTest, RowsAreAsWideAsTheBiosSays) {
    PokeWord(biosDataSegment, screenWidthOffset, 40);
    Write("Q", 2, 1, 7);
    EXPECT_EQ(videoBuffer[40 * 2], 'Q');
}

TEST_F(FastWriteTest, OnlyTheLowByteOfTheAttributeAndEveryCodeAsACharacter) {
    PlaceCursor(7, 7);
    SetColours(2, 0);
    Write("\a\n\r", 5, 10, 271);
    EXPECT_EQ(ScreenText(5, 10, 12), "\a\n\r");
    EXPECT_EQ(ScreenAttribute(5, 10), 15);
    EXPECT_EQ(CursorRow(), 7); // neither the cursor nor the colours move
    EXPECT_EQ(CursorColumn(), 7);
    EXPECT_EQ(CurrentAttribute(), 0x02);
    PrintLine("x"); // printing goes on from the cursor
    EXPECT_EQ(ScreenText(7, 7, 7), "x");
}

TEST_F(FastWriteTest, EmptyTextStoresNothing) {
    uint8_t before[videoBufferSize];
    std::memcpy(before, videoBuffer, sizeof before);
    Nanoseconds start = ClockNow();
    Write("", 1, 1, 0x4F);
    EXPECT_EQ(std::memcmp(before, videoBuffer, sizeof before), 0);
    EXPECT_EQ(ClockNow(), start); // no wait either
}

TEST_F(FastWriteTest, MonochromeAndColourGiveTheSameCellsColourWaitsForRetraces) {
    Nanoseconds start = ClockNow();
    Write("Hello", 12, 30, 0x8C);
    Nanoseconds colourTime = ClockNow() - start;
    uint8_t colour[videoBufferSize];
    std::memcpy(colour, videoBuffer, sizeof colour);
    EXPECT_TRUE(InterruptsEnabled());

    TextScreenReset();
    PokeWord(biosDataSegment, equipmentListOffset, equipmentMonochrome);
    start = ClockNow();
    Write("Hello", 12, 30, 0x8C);
    EXPECT_EQ(ClockNow(), start); // no waits
    EXPECT_EQ(std::memcmp(colour, videoBuffer, sizeof colour), 0);

    // Two retrace waits a cell: about two scan lines each.
    EXPECT_GT(colourTime, 5 * 2 * scanLineNanoseconds - 2 * scanLineNanoseconds);
    EXPECT_LE(colourTime, 5 * 2 * scanLineNanoseconds + scanLineNanoseconds);
}

// Each store waits for the start of a retrace interval: the bit reads 0, then
// 1, and the store follows at once, so the last one lands on a retrace's first
// instant.
TEST_F(FastWriteTest, EachStoreComesAtTheStartOfARetrace) {
    for (int column : {1, 40, 80}) {
        ClockAdvance(12'345); // anywhere in a scan line
        Write("X", 3, column, 0x0E);
        EXPECT_EQ(ClockNow() % scanLineNanoseconds, 0) << column;
    }
}

} // namespace
