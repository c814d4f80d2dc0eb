/*
 * Draws boxes with MakeWindow and compares the character and attribute cells left on the text
 * screen, along with the arguments the call changes. A Box carries the arguments, At sets its
 * edges and Draw passes its fields on, so a test can read explode, style or shadow back
 * afterwards. Growing boxes need more than the final screen: ExplosionTest attaches a terminal
 * callback that scans the video buffer at each update and collects whole frames in seenFrames.
 * That list and the watched title are shared globals, so the list has to be emptied before each
 * drawing whose frames are counted.
 */
#include "window/make_window.h"

#include <cstring>
#include <iterator>
#include <vector>

#include "console/text_screen.h"
#include "host/pc_video.h"
#include "tests/test_support.h"

namespace {

// The edges name the interior, not the frame: MakeWindow draws the frame one cell further out on
// each side. The defaults give a single-line box in attribute 0x0E (14 + 16 * 0), without growth
// or shadow.
struct Box {
    int16_t top = 0, left = 0, bottom = 0, right = 0, style = 1, foreground = 14, background = 0,
            explode = 0, shadow = 0;
    BasicString title;
};

// At(9, 19, 13, 60) has an interior of 5 rows by 42 columns, so its frame runs from row 8, column
// 18 to row 14, column 61.
Box At(int top, int left, int bottom, int right) {
    Box b;
    b.top = static_cast<int16_t>(top);
    b.left = static_cast<int16_t>(left);
    b.bottom = static_cast<int16_t>(bottom);
    b.right = static_cast<int16_t>(right);
    return b;
}

// Takes the box by reference because MakeWindow writes to its arguments: explode returns as 0, an
// unknown style as 0, and a shadow with no room on the left as 0. A copy would hide these results
// from the tests.
void Draw(Box& b) {
    MakeWindow(b.top, b.left, b.bottom, b.right, b.style, b.foreground, b.background, b.explode,
               b.shadow, b.title);
}

class MakeWindowTest : public ConsoleTest {
  protected:
    void SetUp() override {
        ConsoleTest::SetUp();
        // Monochrome: the same cells, without the retrace waits.
        PokeWord(biosDataSegment, equipmentListOffset, equipmentMonochrome);
    }
};

std::string Row(int row, int from, int to) {
    return ScreenText(row, from, to);
}

TEST_F(MakeWindowTest, SingleBoxWithTitleAtItsFinalSize) {
    Box b = At(9, 19, 13, 60);
    b.title = "NOTICE!";
    Draw(b);
    // The top line is 44 cells: a corner, 16 line cells, the 9 cells of the bracketed title, 17
    // line cells and a corner. The odd spare cell falls to the right of the title.
    std::string top =
        "\xDA" + std::string(16, '\xC4') + "[NOTICE!]" + std::string(17, '\xC4') + "\xBF";
    EXPECT_EQ(Row(8, 18, 61), top);
    EXPECT_EQ(Row(8, 35, 43), "[NOTICE!]");
    for (int row = 9; row <= 13; ++row)
        EXPECT_EQ(Row(row, 18, 61), "\xB3" + std::string(42, ' ') + "\xB3") << row;
    EXPECT_EQ(Row(14, 18, 61), "\xC0" + std::string(42, '\xC4') + "\xD9");
    EXPECT_EQ(ScreenAttribute(8, 18), 0x0E);
    EXPECT_EQ(ScreenAttribute(11, 30), 0x0E);
    EXPECT_EQ(ScreenAttribute(7, 18), 0x07); // nothing outside the box
    EXPECT_EQ(ScreenAttribute(8, 62), 0x07);
    EXPECT_TRUE(MakeWindowStringsEmpty());
}

// The frames of an explosion as the display saw them: after the bottom line of
// each frame there is exactly one bottom-right corner on the screen, and it
// moves from frame to frame.
struct SeenFrame {
    // Interior edges, like those of Box, so a recorded frame compares directly with the arguments
    // of the call.
    int top, left, bottom, right;
    bool titled;
};
// Global because the terminal callback is a plain function that receives just the output text and
// has nowhere else to keep its findings.
std::vector<SeenFrame> seenFrames;
const char* watchedTitle = "";

// Row and column count from 1. A cell takes two bytes, the character first and then the attribute,
// so row 2, column 1 is at byte 160.
uint8_t CodeAt(int row, int column) {
    return videoBuffer[((row - 1) * 80 + column - 1) * 2];
}

// Recognises a frame by the corner codes of style 1, so boxes in other styles go unrecorded. While
// a larger frame is being drawn over a smaller one, the corners are doubled or don't line up, and
// that update is skipped.
void WatchFrames() {
    int corners = 0, cornerRow = 0, cornerColumn = 0, tops = 0, topRow = 0, topColumn = 0;
    for (int row = 1; row <= 25; ++row)
        for (int column = 1; column <= 80; ++column) {
            uint8_t code = CodeAt(row, column);
            if (code == 0xD9) ++corners, cornerRow = row, cornerColumn = column;
            if (code == 0xDA) ++tops, topRow = row, topColumn = column;
        }
    // A whole frame: one box, its four corners where they belong.
    if (corners != 1 || tops != 1 || CodeAt(topRow, cornerColumn) != 0xBF ||
        CodeAt(cornerRow, topColumn) != 0xC0)
        return;
    // The corners lie on the frame, so each is moved one cell inwards to give the interior.
    SeenFrame f{topRow + 1, topColumn + 1, cornerRow - 1, cornerColumn - 1,
                ScreenText(topRow).find(std::string("[") + watchedTitle + "]") !=
                    std::string::npos};
    // Several updates can show the same finished frame; it is recorded once.
    if (!seenFrames.empty() && seenFrames.back().bottom == f.bottom &&
        seenFrames.back().right == f.right && seenFrames.back().left == f.left)
        return;
    seenFrames.push_back(f);
}

// Each update the terminal is sent shows the screen as it is then.
void WatchEachUpdate(std::string_view) {
    WatchFrames();
}

class ExplosionTest : public MakeWindowTest {
  protected:
    void SetUp() override {
        MakeWindowTest::SetUp();
        // Emptied before the watcher is attached, so frames from an earlier test can't be counted
        // here.
        seenFrames.clear();
        TerminalOutputAttach(WatchEachUpdate, TerminalKind{true, 25, 80, true});
        TerminalOutputBegin();
    }
};

TEST_F(ExplosionTest, TheNoticeBoxGrowsInSevenFrames) {
    Box b = At(9, 19, 13, 60);
    b.title = "NOTICE!";
    b.explode = 1;
    watchedTitle = "NOTICE!";
    Draw(b);
    EXPECT_EQ(b.explode, 0);
    // The interior widens by 3 columns on each side a frame: 8, 14, 20 and so on up to 38, then
    // the last step is cut to 42. The height is complete from the second frame. The first frame is
    // 8 wide, too narrow for the 9 cells of "[NOTICE!]", so it has no title.
    const SeenFrame expected[] = {{10, 36, 12, 43, false}, {9, 33, 13, 46, true},
                                  {9, 30, 13, 49, true},   {9, 27, 13, 52, true},
                                  {9, 24, 13, 55, true},   {9, 21, 13, 58, true},
                                  {9, 19, 13, 60, true}};
    ASSERT_EQ(seenFrames.size(), std::size(expected));
    for (size_t i = 0; i < seenFrames.size(); ++i) {
        EXPECT_EQ(seenFrames[i].top, expected[i].top) << "frame " << i;
        EXPECT_EQ(seenFrames[i].left, expected[i].left) << "frame " << i;
        EXPECT_EQ(seenFrames[i].bottom, expected[i].bottom) << "frame " << i;
        EXPECT_EQ(seenFrames[i].right, expected[i].right) << "frame " << i;
        EXPECT_EQ(seenFrames[i].titled, expected[i].titled) << "frame " << i;
    }
    EXPECT_EQ(Row(8, 35, 43), "[NOTICE!]");
}

TEST_F(ExplosionTest, FrameCounts) {
    // Sideways a frame adds 3 columns at each edge, upwards and downwards one row. A width of 20
    // leaves 9 columns a side beyond the middle two, hence 3 frames; 18 rows leave 8 a side, hence
    // 8 frames. Boxes with nothing to grow still take one frame.
    struct Case {
        int16_t top, left, bottom, right;
        size_t frames;
    } cases[] = {{5, 10, 6, 29, 3}, // 20 x 2: H = 9, V = 0
                 {5, 10, 5, 10, 1}, // one cell
                 {5, 10, 6, 11, 1}, // two by two
                 {3, 5, 20, 8, 8}}; // tall: V decides
    for (const Case& c : cases) {
        TextScreenReset();
        seenFrames.clear();
        Box b = At(c.top, c.left, c.bottom, c.right);
        b.explode = 1;
        Draw(b);
        EXPECT_EQ(seenFrames.size(), c.frames) << c.left << ".." << c.right;
        ASSERT_FALSE(seenFrames.empty());
        EXPECT_EQ(seenFrames.back().top, c.top);
        EXPECT_EQ(seenFrames.back().right, c.right);
    }
}

TEST_F(MakeWindowTest, AnExplodingCallLeavesTheScreenOfAPlainOne) {
    Box exploding = At(9, 19, 14, 60);
    exploding.title = "ATTENTION!";
    exploding.explode = 1;
    Draw(exploding);
    uint8_t exploded[videoBufferSize];
    std::memcpy(exploded, videoBuffer, sizeof exploded);
    TextScreenReset();
    Box plain = At(9, 19, 14, 60);
    plain.title = "ATTENTION!";
    Draw(plain);
    EXPECT_EQ(std::memcmp(exploded, videoBuffer, sizeof exploded), 0);
}

TEST_F(MakeWindowTest, AColourAdapterWaitsTwoScanLinesACell) {
    // Replaces the monochrome setting from SetUp, which would make the drawing take no time.
    PokeWord(biosDataSegment, equipmentListOffset, equipmentColour80);
    Box b = At(9, 19, 13, 60);
    b.title = "NOTICE!";
    b.explode = 1;
    Nanoseconds start = ClockNow();
    // Cells per frame, borders included: 50 + 112 + 154 + 196 + 238 + 280 + 308 = 1338. The
    // tolerance allows two scan lines for each of the 47 rows drawn, 5 in the first frame and 7 in
    // each of the other six.
    Draw(b);
    // The NOTICE! box's seven frames write 1,338 cells.
    EXPECT_NEAR(double(ClockNow() - start), 1338.0 * 2 * scanLineNanoseconds,
                2.0 * scanLineNanoseconds * 47);
}

TEST_F(MakeWindowTest, TitlePositionsRoundHalfToEven) {
    struct Case {
        const char* title;
        int start; // position in the 44-character top line
    } cases[] = {{"ERROR!", 18}, {"WARNING!", 18}, {"ATTENTION!", 16}, {"NOTICE!", 18}};
    for (const Case& c : cases) {
        TextScreenReset();
        Box b = At(9, 19, 13, 60);
        b.title = c.title;
        Draw(b);
        // Position 1 of the top line is column 18.
        EXPECT_EQ(Row(8, 18 + c.start - 1, 18 + c.start - 1), "[") << c.title;
    }
}

TEST_F(MakeWindowTest, ATitleIsNeverShortened) {
    Box fits = At(5, 10, 6, 19); // interior 10 wide: a title of 7 fits, at position 2
    fits.title = "ABCDEFG";
    Draw(fits);
    EXPECT_EQ(Row(4, 9, 20), "\xDA[ABCDEFG]\xC4\xBF");
    TextScreenReset();
    // With its brackets this title would fill the 10 interior cells exactly, yet it is left out
    // whole and the line stays unbroken.
    Box tooLong = At(5, 10, 6, 19);
    tooLong.title = "ABCDEFGH";
    Draw(tooLong);
    EXPECT_EQ(Row(4, 9, 20), "\xDA" + std::string(10, '\xC4') + "\xBF");
    TextScreenReset();
    Box untitled = At(5, 10, 6, 19);
    Draw(untitled);
    EXPECT_EQ(Row(4, 9, 20).find('['), std::string::npos);
}

TEST_F(MakeWindowTest, StylesOutsideTheTableAreDrawnBlankAndCorrected) {
    // Style 0 is the blank frame itself; -1 and 5 lie on either side of the table and end up the
    // same. The title and the colours are still written.
    for (int16_t style : {int16_t{-1}, int16_t{5}, int16_t{0}}) {
        TextScreenReset();
        Box b = At(5, 10, 6, 29);
        b.style = style;
        b.title = "HI";
        Draw(b);
        EXPECT_EQ(b.style, 0);
        EXPECT_EQ(Row(4, 9, 30),
                  std::string(9, ' ') + "[HI]" + std::string(9, ' ')); // p = 9.5 -> 10
        EXPECT_EQ(Row(7, 9, 30), std::string(22, ' '));
        EXPECT_EQ(ScreenAttribute(4, 9), 0x0E);
    }
    const char* corners[] = {"\xDA\xBF\xC0\xD9", "\xC9\xBB\xC8\xBC", "\xD6\xB7\xD3\xBD",
                             "\xD5\xB8\xD4\xBE"};
    for (int16_t style = 1; style <= 4; ++style) {
        TextScreenReset();
        Box b = At(5, 10, 6, 12);
        b.style = style;
        Draw(b);
        // Collected as top left, top right, bottom left, bottom right, the order used in the
        // corners table.
        std::string got = Row(4, 9, 9) + Row(4, 13, 13) + Row(7, 9, 9) + Row(7, 13, 13);
        EXPECT_EQ(got, corners[style - 1]) << style;
    }
}

TEST_F(MakeWindowTest, TheAttributeIsAPlainSum) {
    Box b = At(5, 10, 6, 20);
    b.foreground = 31;
    b.background = 1;
    Draw(b);
    // 31 + 16 * 1 = 47 = 0x2F: the foreground isn't masked to four bits, so its excess carries
    // into the background.
    EXPECT_EQ(ScreenAttribute(4, 9), 0x2F);
    TextScreenReset();
    Box nine = At(5, 10, 6, 20);
    nine.foreground = 14;
    nine.background = 9;
    Draw(nine);
    // Background 9 counts as 1 here: 14 + 16 * 1 = 0x1E, leaving the blink bit clear.
    EXPECT_EQ(ScreenAttribute(4, 9), 0x1E);
}

TEST_F(MakeWindowTest, ShadowKeepsCharactersTakesAttributeSevenAndStaysOffTheBox) {
    // Mark the cells the shadow will cover, so it can be seen keeping them.
    for (int row = 5; row <= 10; ++row)
        for (int column = 1; column <= 32; ++column) {
            videoBuffer[((row - 1) * 80 + column - 1) * 2] = static_cast<uint8_t>('a' + row);
            // 0x4F differs from both the shadow's 7 and the box's 0x0E, so a cell shows which of
            // them wrote it last.
            videoBuffer[((row - 1) * 80 + column - 1) * 2 + 1] = 0x4F;
        }
    videoBuffer[((6 - 1) * 80 + 7 - 1) * 2] = 0; // a 0 comes back as a blank
    uint8_t before[videoBufferSize];
    std::memcpy(before, videoBuffer, sizeof before);
    Box b = At(5, 10, 8, 30);
    b.shadow = 1;
    Draw(b);
    EXPECT_EQ(b.shadow, 1);
    for (int row = 1; row <= 25; ++row)
        for (int column = 1; column <= 80; ++column) {
            bool inBox = row >= 4 && row <= 9 && column >= 9 && column <= 31;
            // The shadow falls to the left and below: two columns beside the frame from its second
            // row down, then one row beneath it that stops a column short of the frame's right
            // edge.
            bool inShadow = (row >= 5 && row <= 9 && (column == 7 || column == 8)) ||
                            (row == 10 && column >= 7 && column <= 30);
            size_t at = ((row - 1) * 80 + column - 1) * 2;
            if (inShadow) {
                uint8_t expected = before[at] == 0 ? ' ' : before[at];
                EXPECT_EQ(videoBuffer[at], expected) << row << "," << column;
                EXPECT_EQ(videoBuffer[at + 1], 7) << row << "," << column;
            } else if (!inBox) {
                EXPECT_EQ(videoBuffer[at], before[at]) << row << "," << column;
                EXPECT_EQ(videoBuffer[at + 1], before[at + 1]) << row << "," << column;
            } else {
                EXPECT_EQ(videoBuffer[at + 1], 0x0E)
                    << "the box keeps its colours " << row << "," << column;
            }
        }
}

TEST_F(MakeWindowTest, AShadowOffTheScreenIsSwitchedOff) {
    uint8_t before[videoBufferSize];
    // The shadow's columns are left - 3 and left - 2. With left = 3 the first would be column 0,
    // so the shadow is dropped; left = 4 below is the smallest that fits, using columns 1 and 2.
    Box b = At(5, 3, 8, 30);
    b.shadow = 1;
    Draw(b);
    EXPECT_EQ(b.shadow, 0);
    std::memcpy(before, videoBuffer, sizeof before);
    TextScreenReset();
    Box again = At(5, 3, 8, 30);
    Draw(again);
    EXPECT_EQ(std::memcmp(before, videoBuffer, sizeof before), 0) << "no cell outside the box";

    TextScreenReset();
    Box four = At(5, 4, 8, 30);
    four.shadow = 1;
    Draw(four);
    EXPECT_EQ(four.shadow, 1);
    EXPECT_EQ(ScreenAttribute(6, 1), 7);
    EXPECT_EQ(ScreenAttribute(6, 2), 7);
}

TEST_F(MakeWindowTest, AShadowBelowTheScreenStopsInMakewind) {
    // The frame's bottom line is on row 25, the last one, so the shadow row (bottom + 2) would be
    // row 26. Unlike a shadow too far left, this one isn't switched off but raises a run-time
    // error.
    Box b = At(20, 10, 24, 30);
    b.shadow = 1;
    try {
        Draw(b);
        ADD_FAILURE() << "no fault";
    } catch (const RuntimeErrorRaised& e) {
        EXPECT_EQ(e.code, RuntimeErrorCode::IllegalFunctionCall);
        EXPECT_EQ(e.site.module, &makewindModule);
        EXPECT_EQ(e.site.offset, 0x0164) << "the shadow's read of the screen";
    }
}

// A box taller than it is wide reaches its width first and goes on growing
// a row above and below a frame until it has its height.
TEST_F(MakeWindowTest, ATallBoxGrowsToItsFullHeight) {
    Box b = At(3, 36, 23, 44);
    b.explode = 1;
    Draw(b);
    EXPECT_EQ(ScreenText(2, 35, 45), "\xda\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xbf");
    EXPECT_EQ(ScreenText(24, 35, 45), "\xc0\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xd9");
    for (int row = 3; row <= 23; ++row) EXPECT_EQ(ScreenText(row, 35, 35), "\xb3") << row;
}

TEST_F(MakeWindowTest, ABoxThatCannotReachItsSizeStillEnds) {
    // Returning at all is the main check: growth that waited for these edges to be reached exactly
    // would never end. What is drawn is left unchecked.
    Box b = At(5, 30, 8, 10);
    b.explode = 1;
    Draw(b); // returns, with right below left
    EXPECT_EQ(b.explode, 0);
    Box inverted = At(8, 10, 5, 30);
    inverted.explode = 1;
    Draw(inverted); // returns
    EXPECT_EQ(inverted.explode, 0);
}

} // namespace
