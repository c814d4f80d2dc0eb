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

// CR and LF are the encoder's own moves to a row's start and the next row;
// any other control byte would be a glyph gone wrong.
bool HasRawControlByte(const std::string& out) {
    for (size_t i = 0; i < out.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(out[i]);
        if (c < 32 && c != 0x1b && c != '\r' && c != '\n') return true;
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
    EXPECT_EQ(TakeTerminalOutput(), "\x1b[10;21Ho\r\n") << "only the changed cell";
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

// A plain line (the report, or an alert where there is no screen to draw on)
// is sent in its whole pen, each colour in the PC's order, then a reset.
TEST_F(TerminalOutputTest, APlainLineIsSentInItsWholePen) {
    struct Case {
        uint8_t attribute;
        const char* line;
    } cases[] = {
        {0x0F, "\x1b[97;40mx\x1b[0m\n"},   // the report's bright white on black
        {0x1E, "\x1b[93;44mx\x1b[0m\n"},   // yellow on blue
        {0xC7, "\x1b[37;41;5mx\x1b[0m\n"}, // blinking white on red
    };
    CaptureTerminal({true, 25, 80, true});
    for (const Case& c : cases) {
        TerminalPrintPlain("x", c.attribute);
        EXPECT_EQ(TakeTerminalOutput(), c.line) << int(c.attribute);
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
    EXPECT_EQ(TakeTerminalOutput(), "\x1b[5mX\r");
    videoBuffer[1] = 0x0E;
    TerminalUpdate();
    // Blink goes off with a reset and the colours again: Emacs's terminal
    // resets every attribute on SGR 25.
    EXPECT_EQ(TakeTerminalOutput(), "\x1b[0;93;40mX\r");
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
    EXPECT_EQ(TakeTerminalOutput(), "\x1b[93m\x1b(0l\x1b[30;44m\x1b(B \r");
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
    EXPECT_EQ(TakeTerminalOutput(), "\r\n\x1b[9Ccd") << "no way back to the console's cursor";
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
    EXPECT_NE(out.find("\u25D9"), std::string::npos); // 10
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

// A terminal without background-colour erase (GNU screen) erases in its own
// colours: a coloured blank must be written, never erased or skipped.
TEST_F(TerminalOutputTest, BlankRunsAreWrittenInTheirColours) {
    Mirror();
    SetColours(7, 1); // blue background
    ClearScreen();
    TerminalUpdate();
    std::string out = TakeTerminalOutput();
    // Each blank in its own colours, each row a line of its own.
    std::string rows = std::string(80, ' ');
    for (int row = 2; row <= 25; ++row) rows += "\r\n" + std::string(80, ' ');
    EXPECT_EQ(out.rfind("\x1b[0m\x1b[H\x1b[2J\x1b[37;44m" + rows, 0), 0u) << out;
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

std::vector<ReplayedCell> Replay(const std::string& bytes, int& cursorRow, int& cursorColumn,
                                 int rows = 25, int columns = 80) {
    VTerm* vt = vterm_new(rows, columns);
    vterm_set_utf8(vt, 1);
    VTermScreen* screen = vterm_obtain_screen(vt);
    vterm_screen_reset(screen, 1);
    vterm_input_write(vt, bytes.data(), bytes.size());
    std::vector<ReplayedCell> cells;
    auto colour = [](const VTermColor& c, bool fg) {
        if (fg ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c)) return -1;
        return VTERM_COLOR_IS_INDEXED(&c) ? int(c.indexed.idx) : -2;
    };
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column) {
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

// The ATTENTION! box as the program grows it, on a cleared screen.
void DrawAttentionBox() {
    SetColours(15, 0);
    ClearScreen();
    int16_t top = 9, left = 19, bottom = 14, right = 60, style = 1, foreground = 140,
            background = 0, explode = 1, shadow = 0;
    BasicString title = "ATTENTION!";
    MakeWindow(top, left, bottom, right, style, foreground, background, explode, shadow, title);
}

// After a resize the terminal is painted anew from whatever pen it was left
// with; every cell and the cursor must then look as they did before.
TEST_F(TerminalOutputTest, ARepaintShowsExactlyWhatTheTerminalShowedBefore) {
    Mirror();
    DrawAttentionBox();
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
    // Every cell, blanks too, in the colours it had: a terminal that draws
    // the cursor in its cell's foreground shows it as before.
    for (size_t i = 0; i < before.size(); ++i)
        ASSERT_EQ(after[i], before[i]) << "row " << i / 80 + 1 << " column " << i % 80 + 1;
    // And in the colours of the video buffer, on the first paint already.
    for (int row = 1; row <= 25; ++row)
        for (int column = 1; column <= 80; ++column) {
            uint8_t attribute = videoBuffer[((row - 1) * 80 + column - 1) * 2 + 1];
            const ReplayedCell& cell = after[(row - 1) * 80 + column - 1];
            const int ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
            int colour = attribute & 15;
            ASSERT_EQ(cell.foreground, colour < 8 ? ansi[colour] : 8 + ansi[colour - 8])
                << "row " << row << " column " << column;
            ASSERT_EQ(cell.background, ansi[(attribute >> 4) & 7])
                << "row " << row << " column " << column;
        }
    EXPECT_EQ(rowAfter, rowBefore);
    EXPECT_EQ(columnAfter, columnBefore);
    // No blank blinks: blinking blanks show as blocks on some terminals.
    for (size_t i = 0; i < after.size(); ++i)
        if (after[i].glyph == ' ' || after[i].glyph == 0) {
            ASSERT_FALSE(after[i].blink) << i;
        }
}

// The ATTENTION! box as the program draws it, its prompt, and the end.
void DrawAttentionAndEnd() {
    DrawAttentionBox();
    PlaceCursor(9, 23);
    PrintLine("This hard drive is full!");
    PlaceCursor(14, 32);
    PrintLine("Press a key...");
    SetColours(7, 0);
    PrintLine("");
    TerminalOutputEnd();
}

// The ERROR! box, which leaves the cursor on row 23.
void DrawErrorAndEnd() {
    SetColours(15, 0);
    ClearScreen();
    int16_t top = 8, left = 19, bottom = 13, right = 60, style = 1, foreground = 14, background = 0,
            explode = 1, shadow = 0;
    BasicString title = "ERROR!";
    MakeWindow(top, left, bottom, right, style, foreground, background, explode, shadow, title);
    PlaceCursor(9, 23);
    PrintLine("This drive is too big to auto-detect");
    PlaceCursor(23, 1);
    TerminalOutputEnd();
}

struct ShortTerminal {
    int rows, columns;
    bool error;
};

class ShortTerminalTest : public TerminalOutputTest,
                          public ::testing::WithParamInterface<ShortTerminal> {};

// A terminal smaller than 80x25 (a VS Code panel) shows the part of the
// screen that holds the box, and the shell's prompt starts on a line of its
// own below it.
TEST_P(ShortTerminalTest, ShowsTheWholeBoxWithThePromptBelowIt) {
    const ShortTerminal t = GetParam();
    Mirror(t.rows, t.columns);
    if (t.error)
        DrawErrorAndEnd();
    else
        DrawAttentionAndEnd();
    int cursorRow, cursorColumn;
    std::vector<ReplayedCell> cells =
        Replay(TakeTerminalOutput(), cursorRow, cursorColumn, t.rows, t.columns);
    auto at = [&](int row, int column) { return cells[(row - 1) * t.columns + column - 1]; };
    int top = 0, left = 0;
    for (int row = 1; row <= t.rows && top == 0; ++row)
        for (int column = 1; column <= t.columns; ++column)
            if (at(row, column).glyph == 0x250C) {
                top = row, left = column;
                break;
            }
    ASSERT_GT(top, 0) << "the top left corner is in view";
    // The frame is 8 rows by 44 columns around the box's rectangle.
    int bottom = top + 7, right = left + 43;
    ASSERT_LE(bottom, t.rows) << "the bottom row is in view";
    ASSERT_LE(right, t.columns) << "the right side is in view";
    EXPECT_EQ(at(top, right).glyph, 0x2510u);
    EXPECT_EQ(at(bottom, left).glyph, 0x2514u);
    EXPECT_EQ(at(bottom, right).glyph, 0x2518u);
    EXPECT_EQ(at(top + (t.error ? 2 : 1), left + 5).glyph, uint32_t('T')) << "the first text row";
    if (!t.error) {
        EXPECT_EQ(at(top + 6, left + 14).glyph, uint32_t('P')) << "Press a key...";
    }
    EXPECT_GT(cursorRow, bottom) << "the prompt below the box";
    EXPECT_EQ(cursorColumn, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, ShortTerminalTest,
    ::testing::Values(ShortTerminal{15, 80, false}, ShortTerminal{12, 80, false},
                      ShortTerminal{12, 46, false}, ShortTerminal{12, 100, false},
                      ShortTerminal{20, 60, false}, ShortTerminal{25, 80, false},
                      ShortTerminal{12, 46, true}, ShortTerminal{15, 80, true},
                      ShortTerminal{25, 80, true}));

// On a terminal a row or two short of the screen (24 rows, the classic
// size) the window that would centre the ERROR! box starts above the
// screen's first row: it starts at row 1, and the box stands where it does on
// the screen.
TEST_F(TerminalOutputTest, AWindowThatWouldStartAboveTheScreenStartsAtItsFirstRow) {
    for (int rows : {24, 23}) {
        Mirror(rows, 80);
        DrawErrorAndEnd();
        int cursorRow, cursorColumn;
        std::vector<ReplayedCell> cells =
            Replay(TakeTerminalOutput(), cursorRow, cursorColumn, rows, 80);
        auto at = [&](int row, int column) { return cells[(row - 1) * 80 + column - 1].glyph; };
        EXPECT_EQ(at(7, 18), 0x250Cu) << rows << " rows";
        EXPECT_EQ(at(14, 61), 0x2518u) << rows << " rows";
        EXPECT_EQ(at(9, 23), uint32_t('T')) << rows << " rows";
    }
}

// Where the box reaches the terminal's last row, the end's line feed makes
// the prompt's line.
TEST_F(TerminalOutputTest, ABoxOnTheLastRowLeavesTheCursorOnANewLine) {
    Mirror(6, 80);
    DrawAttentionAndEnd();
    std::string out = TakeTerminalOutput();
    EXPECT_EQ(out.substr(out.size() - 15), "\x1b[6H\n\x1b[0m\x1b[?25h")
        << out.substr(out.size() - 40);
}

// At the end the cursor goes below the drawing, even one that is a single row
// at the top, so the prompt does not land on it.
TEST_F(TerminalOutputTest, AtTheEndTheCursorGoesBelowADrawingOfOneRow) {
    Mirror();
    ClearScreen();
    PrintLine("one row");
    PlaceCursor(1, 5);
    TerminalOutputEnd();
    int cursorRow, cursorColumn;
    std::vector<ReplayedCell> cells = Replay(TakeTerminalOutput(), cursorRow, cursorColumn, 25, 80);
    EXPECT_EQ(cells[0].glyph, static_cast<uint32_t>('o'));
    EXPECT_EQ(cursorRow, 2);
    EXPECT_EQ(cursorColumn, 1);
}

// A drawing that ends on the row before the last leaves the cursor on the last
// row, the terminal not scrolled.
TEST_F(TerminalOutputTest, ADrawingToTheRowBeforeTheLastScrollsNothing) {
    Mirror();
    ClearScreen();
    PlaceCursor(1, 1);
    PrintLine("top");
    FastWrite("row 24", 24, 1, 7); // (a line printed there would scroll)
    PlaceCursor(24, 10);
    TerminalOutputEnd();
    int cursorRow, cursorColumn;
    std::vector<ReplayedCell> cells = Replay(TakeTerminalOutput(), cursorRow, cursorColumn, 25, 80);
    EXPECT_EQ(cells[0].glyph, static_cast<uint32_t>('t')) << "row 1 stays";
    EXPECT_EQ(cells[23 * 80].glyph, static_cast<uint32_t>('r'));
    EXPECT_EQ(cursorRow, 25);
    EXPECT_EQ(cursorColumn, 1);
}

// What the terminal shows at 80x25 is the screen from its top-left corner.
TEST_F(TerminalOutputTest, AFullSizeTerminalShowsTheScreenWhereItIs) {
    Mirror(30, 120);
    DrawAttentionAndEnd();
    int cursorRow, cursorColumn;
    std::vector<ReplayedCell> cells =
        Replay(TakeTerminalOutput(), cursorRow, cursorColumn, 30, 120);
    EXPECT_EQ(cells[(8 - 1) * 120 + 18 - 1].glyph, 0x250Cu);
    EXPECT_EQ(cursorRow, 16);
    EXPECT_EQ(cursorColumn, 1);
}

// On the mirrored screen (the POSIX terminal's) a message on a new line starts a row of its own
// where the cursor is within one, and takes the row it is on where it stands at its start.
TEST_F(TerminalOutputTest, OnANewLineStartsARowOfItsOwn) {
    CaptureTerminal({true, 25, 80, true});
    TerminalOutputBegin();
    struct Case {
        int row, column, messageRow;
    } cases[] = {{5, 1, 5}, {5, 2, 6}, {5, 80, 6}};
    for (const Case& c : cases) {
        ClearScreen();
        PlaceCursor(c.row, c.column);
        PrintOnNewLine("message");
        EXPECT_EQ(ScreenText(c.messageRow, 1, 7), "message") << c.row << "," << c.column;
        EXPECT_EQ(CursorRow(), c.messageRow + 1) << c.row << "," << c.column;
    }
}

} // namespace
