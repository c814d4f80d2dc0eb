#include "host/terminal_output.h"

#include <vterm.h>

#include <algorithm>
#include <vector>

#include "console/text_screen.h"
#include "tests/test_support.h"
#include "window/fast_write.h"
#include "window/make_window.h"

namespace {

class TerminalOutputTest : public ConsoleTest {
  protected:
    void Mirror(int rows = 25, int columns = 80, bool utf8 = true) {
        CaptureTerminal({true, rows, columns, utf8});
        TerminalOutputBegin();
    }
};

bool HasRawControlByte(const std::string& out) {
    for (size_t i = 0; i < out.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(out[i]);
        if (c < 32 && c != 0x1b) return true;
    }
    return false;
}

TEST_F(TerminalOutputTest, FirstUpdateClearsAndPaintsOnlyChangedCellsLater) {
    Mirror();
    SetColours(15, 0);
    ClearScreen();
    std::string first = TakeTerminalOutput();
    EXPECT_EQ(first.rfind("\x1b[0m\x1b[H\x1b[2J", 0), 0u);
    TerminalUpdate();
    EXPECT_EQ(TakeTerminalOutput(), ""); // nothing changed, nothing sent

    PlaceCursor(10, 20);
    PrintLine("Hi");
    std::string update = TakeTerminalOutput();
    EXPECT_NE(update.find("\x1b[10;20H"), std::string::npos) << update;
    EXPECT_NE(update.find("Hi"), std::string::npos);
    EXPECT_EQ(update.find("\x1b[2J"), std::string::npos);
    // The blank cells around "Hi" were already black: only the two cells and the cursor.
    EXPECT_LT(update.size(), 30u) << update;
    PlaceCursor(10, 20);
    PrintLine("Ho");
    EXPECT_EQ(TakeTerminalOutput(), "\x1b[10;20H\x1b[Co\x1b[11H") << "only the changed cell";
}

TEST_F(TerminalOutputTest, ColoursFollowThePcOrder) {
    struct Case {
        uint8_t attribute;
        const char* sgr;
    } cases[] = {
        // After the clear the pen is black background, no blink: only the
        // difference is sent.
        {0x0E, "\x1b[93m"},    // yellow: bright brown
        {0x01, "\x1b[34m"},    // PC blue is ANSI blue (4)
        {0x04, "\x1b[31m"},    // PC red is ANSI red (1)
        {0x1F, "\x1b[97;44m"}, // bright white on blue
        {0x8C, "\x1b[91;5m"},  // blinking light red
        {0x60, "\x1b[30;43m"}, // black on brown
    };
    for (const Case& c : cases) {
        videoBuffer[0] = ' ';
        videoBuffer[1] = 0x07;
        Mirror();
        TerminalUpdate();
        TakeTerminalOutput();
        videoBuffer[0] = 'X';
        videoBuffer[1] = c.attribute;
        TerminalUpdate();
        std::string out = TakeTerminalOutput();
        EXPECT_NE(out.find(std::string(c.sgr) + "X"), std::string::npos)
            << "attribute " << int(c.attribute) << ": " << out;
    }
}

TEST_F(TerminalOutputTest, ACellWhoseOnlyChangeIsItsBlinkIsSent) {
    Mirror();
    TerminalUpdate();
    videoBuffer[0] = 'X';
    videoBuffer[1] = 0x0E;
    TerminalUpdate();
    TakeTerminalOutput();
    videoBuffer[1] = 0x8E; // the same yellow X, blinking
    TerminalUpdate();
    EXPECT_EQ(TakeTerminalOutput(), "\x1b[5mX\x1b[H");
    videoBuffer[1] = 0x0E;
    TerminalUpdate();
    EXPECT_EQ(TakeTerminalOutput(), "\x1b[25mX\x1b[H");
}

TEST_F(TerminalOutputTest, ABlankWhoseOnlyChangeIsItsBlinkSendsNothing) {
    Mirror();
    TerminalUpdate();
    videoBuffer[0] = ' ';
    videoBuffer[1] = 0x1E;
    TerminalUpdate();
    TakeTerminalOutput();
    videoBuffer[1] = 0x9E; // a blank never blinks: it looks the same
    TerminalUpdate();
    EXPECT_EQ(TakeTerminalOutput(), "");
}

TEST_F(TerminalOutputTest, WithoutUtf8ABlankIsSentInTheAsciiSet) {
    // mlterm draws a blank of the line-drawing set as a missing glyph.
    Mirror(25, 80, false);
    TerminalUpdate();
    TakeTerminalOutput();
    videoBuffer[0] = 0xDA; // the corner, in the line-drawing set
    videoBuffer[1] = 0x0E;
    videoBuffer[2] = ' ';
    videoBuffer[3] = 0x10; // a blue blank beside it
    TerminalUpdate();
    EXPECT_EQ(TakeTerminalOutput(), "\x1b[93m\x1b(0l\x1b[44m\x1b(B \x1b[H");
}

TEST_F(TerminalOutputTest, CellsStoredBehindTheCursorLeaveItHiddenUntilItIsPlaced) {
    Mirror();
    ClearScreen();
    TakeTerminalOutput();
    auto Write = [](const BasicString& text, int16_t row, int16_t column, int16_t attribute) {
        FastWrite(text, row, column, attribute);
    };
    Write("ab", 5, 10, 0x0F);
    EXPECT_EQ(TakeTerminalOutput(), "\x1b[5;10H\x1b[97mab\x1b[?25l");
    Write("cd", 6, 10, 0x0F);
    EXPECT_EQ(TakeTerminalOutput(), "\x1b[6;10Hcd") << "no way back to the console's cursor";
    PlaceCursor(20, 1);
    EXPECT_EQ(TakeTerminalOutput(), "\x1b[20H\x1b[?25h");
    // A repaint (after a stop, whose way out showed the cursor) hides it again.
    Write("ef", 7, 10, 0x0F);
    TakeTerminalOutput();
    TerminalRequestRepaint();
    Write("gh", 8, 10, 0x0F);
    std::string repaint = TakeTerminalOutput();
    EXPECT_EQ(repaint.substr(repaint.size() - 6), "\x1b[?25l") << repaint.substr(0, 40);
}

TEST_F(TerminalOutputTest, GlyphsAreCodePage437AndNoControlByteReachesTheTerminal) {
    Mirror();
    TerminalUpdate();
    for (int code = 0; code < 256; ++code) {
        videoBuffer[code * 2] = static_cast<uint8_t>(code);
        videoBuffer[code * 2 + 1] = 0x07;
    }
    TerminalUpdate();
    std::string out = TakeTerminalOutput();
    EXPECT_FALSE(HasRawControlByte(out));
    EXPECT_NE(out.find("\u2022"), std::string::npos); // 7 shows as a bullet
    EXPECT_NE(out.find("\u266A"), std::string::npos); // 13 as a note
    EXPECT_NE(out.find("\u250C"), std::string::npos); // 218
    EXPECT_NE(out.find("\u2550"), std::string::npos); // 205
}

TEST_F(TerminalOutputTest, WithoutUtf8LinesUseDecGraphics) {
    Mirror(25, 80, false);
    TerminalUpdate();
    const uint8_t line[] = {218, 196, 191, 201, 205, 187, 'A', 130};
    for (size_t i = 0; i < sizeof line; ++i) videoBuffer[i * 2] = line[i];
    TerminalUpdate();
    std::string out = TakeTerminalOutput();
    EXPECT_NE(out.find("\x1b(0lqklqk\x1b(BA?"), std::string::npos) << out;
    EXPECT_FALSE(HasRawControlByte(out));
    for (unsigned char c : out) EXPECT_LT(c, 128);
}

TEST_F(TerminalOutputTest, ASmallTerminalGetsOnlyWhatFits) {
    Mirror(10, 40);
    TerminalUpdate();
    PlaceCursor(20, 70);
    PrintLine("far away");
    PlaceCursor(5, 5);
    PrintLine("near");
    TerminalUpdate();
    std::string out = TakeTerminalOutput();
    EXPECT_EQ(out.find("far"), std::string::npos);
    EXPECT_NE(out.find("near"), std::string::npos);
    // The console cursor beyond the terminal is shown at its edge.
    PlaceCursor(20, 70);
    EXPECT_NE(TakeTerminalOutput().find("\x1b[10;40H"), std::string::npos);
}

// A terminal without background-colour erase (GNU screen) erases in its own
// colours: a coloured blank must be written, never erased or skipped.
TEST_F(TerminalOutputTest, BlankRunsAreWrittenInTheirColours) {
    Mirror();
    SetColours(7, 1); // blue background
    ClearScreen();
    TerminalUpdate();
    std::string out = TakeTerminalOutput();
    // The blanks' foreground colours nothing, so only the background is set;
    // the rows follow each other by the terminal's wrap.
    EXPECT_EQ(out.rfind("\x1b[0m\x1b[H\x1b[2J\x1b[44m" + std::string(2000, ' '), 0), 0u) << out;
    for (char final : {'X', 'K', 'J', 'C'}) {
        size_t at = out.find("\x1b[2J") + 4;
        for (size_t i = out.find('\x1b', at); i != std::string::npos; i = out.find('\x1b', i + 1)) {
            size_t end = out.find_first_of("ABCDHJKXhlm", i + 2);
            ASSERT_NE(end, std::string::npos) << "a sequence cut short at " << i;
            EXPECT_NE(out[end], final) << "an erase or a skip at " << i;
        }
    }
    size_t blanks = std::count(out.begin(), out.end(), ' ');
    EXPECT_EQ(blanks, 2000u);
    EXPECT_LT(out.size(), 2000u + 25u * 10u) << "a cursor position a row at most";
}

// The terminal a cell stream was replayed into, cell by cell.
struct ReplayedCell {
    uint32_t glyph;
    int foreground, background;
    bool blink;
    bool operator==(const ReplayedCell&) const = default;
};

std::vector<ReplayedCell> Replay(const std::string& bytes, int& cursorRow, int& cursorColumn) {
    VTerm* vt = vterm_new(25, 80);
    vterm_set_utf8(vt, 1);
    VTermScreen* screen = vterm_obtain_screen(vt);
    vterm_screen_reset(screen, 1);
    vterm_input_write(vt, bytes.data(), bytes.size());
    std::vector<ReplayedCell> cells;
    auto colour = [](const VTermColor& c, bool fg) {
        if (fg ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c)) return -1;
        return VTERM_COLOR_IS_INDEXED(&c) ? int(c.indexed.idx) : -2;
    };
    for (int row = 0; row < 25; ++row)
        for (int column = 0; column < 80; ++column) {
            VTermScreenCell cell;
            vterm_screen_get_cell(screen, VTermPos{row, column}, &cell);
            cells.push_back({cell.chars[0], colour(cell.fg, true), colour(cell.bg, false),
                             cell.attrs.blink != 0});
        }
    VTermPos cursor;
    vterm_state_get_cursorpos(vterm_obtain_state(vt), &cursor);
    cursorRow = cursor.row + 1;
    cursorColumn = cursor.col + 1;
    vterm_free(vt);
    return cells;
}

// After a resize the terminal is painted anew from whatever pen it was left
// with; every cell and the cursor must then look as they did before.
TEST_F(TerminalOutputTest, ARepaintShowsExactlyWhatTheTerminalShowedBefore) {
    Mirror();
    SetColours(15, 0);
    ClearScreen();
    int16_t top = 9, left = 19, bottom = 14, right = 60, style = 1, foreground = 140,
            background = 0, explode = 1, shadow = 0;
    BasicString title = "ATTENTION!";
    MakeWindow(top, left, bottom, right, style, foreground, background, explode, shadow, title);
    PlaceCursor(11, 23);
    PrintLine("95% of it in use. System performance");
    PlaceCursor(14, 32);
    PrintLine("Press a key...");
    std::string painted = TakeTerminalOutput();
    TerminalRequestRepaint();
    TerminalUpdate();
    std::string repainted = TakeTerminalOutput();
    ASSERT_NE(repainted.find("\x1b[2J"), std::string::npos) << "painted anew";

    int rowBefore, columnBefore, rowAfter, columnAfter;
    std::vector<ReplayedCell> before = Replay(painted, rowBefore, columnBefore);
    std::vector<ReplayedCell> after = Replay(painted + repainted, rowAfter, columnAfter);
    // A blank shows its background alone: its foreground may differ.
    auto looks = [](ReplayedCell cell) {
        if (cell.glyph == ' ' || cell.glyph == 0) cell.foreground = 0;
        return cell;
    };
    for (size_t i = 0; i < before.size(); ++i)
        ASSERT_EQ(looks(after[i]), looks(before[i]))
            << "row " << i / 80 + 1 << " column " << i % 80 + 1;
    EXPECT_EQ(rowAfter, rowBefore);
    EXPECT_EQ(columnAfter, columnBefore);
    // No blank blinks: blinking blanks show as blocks on some terminals.
    for (size_t i = 0; i < after.size(); ++i)
        if (after[i].glyph == ' ' || after[i].glyph == 0) {
            ASSERT_FALSE(after[i].blink) << i;
        }
}

} // namespace
