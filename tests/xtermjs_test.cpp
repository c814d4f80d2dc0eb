// The alert as xterm.js shows it: the terminal of VS Code, JupyterLab and web
// consoles, a second emulator beside libvterm. The program runs in a
// pseudo-terminal as usual; what it wrote is replayed into xterm.js
// (@xterm/headless, run by Node), which reports its cells, colours and
// cursor, and reflows its lines when resized as a user resizes a window.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/pty_terminal.h"
#include "tests/volgauge_runs.h"

namespace {

struct XtermCell {
    std::string text;
    int foreground, background;
    bool blink;
};

struct XtermScreen {
    int cursorRow = 0, cursorColumn = 0;
    std::vector<bool> wrapped;
    std::vector<std::vector<XtermCell>> rows;
    const XtermCell& At(int row, int column) const { return rows[row - 1][column - 1]; }
};

std::string WhyNoXtermjs() {
    struct stat s;
    std::string modules = VOLGAUGE_XTERMJS_MODULES;
    if (stat((modules + "/@xterm/headless/package.json").c_str(), &s) != 0)
        return "xterm.js (@xterm/headless) is not installed in " + modules +
               ": scripts/setup.sh --tests installs it";
    if (std::system("node --version >/dev/null 2>&1") != 0) return "node is not installed";
    return "";
}

#define REQUIRE_XTERMJS()                                                                          \
    do {                                                                                           \
        static const std::string why = WhyNoXtermjs();                                             \
        if (!why.empty()) GTEST_SKIP() << why;                                                     \
    } while (0)

// Splits a UTF-8 row into its cells (every glyph here is one column wide).
std::vector<std::string> Glyphs(const std::string& text) {
    std::vector<std::string> glyphs;
    for (size_t i = 0; i < text.size();) {
        size_t length = 1;
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0xF0)
            length = 4;
        else if (c >= 0xE0)
            length = 3;
        else if (c >= 0xC0)
            length = 2;
        glyphs.push_back(text.substr(i, length));
        i += length;
    }
    return glyphs;
}

// `bytes` written into xterm.js at rows x columns, then resized to each of
// `resizes` ("ROWSxCOLUMNS") in turn.
XtermScreen Replay(const std::string& bytes, int rows, int columns,
                   const std::vector<std::string>& resizes = {}) {
    ScratchDirectory scratch;
    std::string file = scratch.path + "/bytes";
    std::ofstream(file, std::ios::binary) << bytes;
    std::string command = "XTERMJS_MODULES='" VOLGAUGE_XTERMJS_MODULES
                          "' node '" VOLGAUGE_SOURCE_DIR "/tests/xtermjs/replay.js' " +
                          file + " " + std::to_string(rows) + " " + std::to_string(columns);
    for (const std::string& size : resizes) command += " " + size;
    XtermScreen screen;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return screen;
    std::string output;
    char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    pclose(pipe);
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream in(line);
        std::string kind;
        in >> kind;
        if (kind == "cursor") {
            in >> screen.cursorRow >> screen.cursorColumn;
        } else if (kind == "row") {
            int number, wrapped;
            in >> number >> wrapped;
            std::string text = line.substr(line.find(' ', line.find(' ', 4) + 1) + 1);
            screen.wrapped.push_back(wrapped != 0);
            std::vector<XtermCell> cells;
            for (const std::string& glyph : Glyphs(text)) cells.push_back({glyph, -1, -1, false});
            screen.rows.push_back(cells);
        } else if (kind == "colours") {
            int number;
            in >> number;
            std::string triple;
            for (XtermCell& cell : screen.rows.back()) {
                in >> triple;
                int blink = 0;
                std::sscanf(triple.c_str(), "%d,%d,%d", &cell.foreground, &cell.background, &blink);
                cell.blink = blink != 0;
            }
        }
    }
    return screen;
}

// The program's whole output on a drive filled to `usedBlocks` of 100, in a
// terminal of rows x columns, a key pressed once the prompt shows.
std::string AlertOutput(int usedBlocks, int rows = 25, int columns = 80) {
    PtyRun run = StartInPty(OnDriveFilled(100, usedBlocks), rows, columns);
    bool prompted = WaitForScreenText(run, "Press a key...", 10);
    SendKeys(run, "x");
    WaitForExit(run, 10);
    std::string output = run.output;
    Finish(run);
    EXPECT_TRUE(prompted) << output;
    return output;
}

// Finds the box's top-left corner; 0, 0 where there is none in view.
void FindCorner(const XtermScreen& screen, int& row, int& column) {
    row = column = 0;
    for (size_t r = 0; r < screen.rows.size(); ++r)
        for (size_t c = 0; c < screen.rows[r].size(); ++c)
            if (screen.rows[r][c].text == "┌") {
                row = static_cast<int>(r) + 1;
                column = static_cast<int>(c) + 1;
                return;
            }
}

// The ATTENTION! frame, 8 rows by 44 columns, whole: corners and sides on
// their rows, each row ending where it should.
void ExpectWholeAttentionBox(const XtermScreen& screen) {
    int top, left;
    FindCorner(screen, top, left);
    ASSERT_GT(top, 0) << "no box in view";
    ASSERT_LE(top + 7, static_cast<int>(screen.rows.size()));
    ASSERT_LE(left + 43, static_cast<int>(screen.rows[0].size()));
    EXPECT_EQ(screen.At(top, left + 43).text, "┐");
    for (int row = top + 1; row < top + 7; ++row) {
        EXPECT_EQ(screen.At(row, left).text, "│") << "row " << row;
        EXPECT_EQ(screen.At(row, left + 43).text, "│") << "row " << row;
    }
    EXPECT_EQ(screen.At(top + 7, left).text, "└");
    EXPECT_EQ(screen.At(top + 7, left + 43).text, "┘");
    std::string prompt;
    for (int column = left + 14; column < left + 28; ++column)
        prompt += screen.At(top + 6, column).text;
    EXPECT_EQ(prompt, "Press a key...");
}

TEST(Xtermjs, TheAlertIsRightCellForCellWithEachBlankInItsColours) {
    REQUIRE_MOUNTS();
    REQUIRE_XTERMJS();
    XtermScreen screen = Replay(AlertOutput(97), 25, 80);
    ExpectWholeAttentionBox(screen);
    EXPECT_EQ(screen.At(8, 18).text, "┌");
    EXPECT_EQ(screen.At(8, 18).foreground, 9) << "light red";
    EXPECT_TRUE(screen.At(8, 18).blink);
    EXPECT_EQ(screen.At(9, 23).foreground, 15);
    // The cursor rests below the box, on a blank of the cleared screen: bright
    // white on black, as on the PC, so a cursor drawn in its cell's colour is
    // white (not the terminal's own foreground, black in a light theme).
    EXPECT_EQ(screen.cursorRow, 16);
    EXPECT_EQ(screen.cursorColumn, 1);
    const XtermCell& under = screen.At(16, 1);
    EXPECT_EQ(under.foreground, 15);
    EXPECT_EQ(under.background, 0);
    for (int column : {1, 40, 80}) EXPECT_EQ(screen.At(1, column).foreground, 15) << column;
}

// A terminal that rewraps its lines on resize keeps the box as drawn when
// the window is narrowed after the program ended and widened again: each
// row is a line of its own, not a piece of one wrapped line.
TEST(Xtermjs, TheBoxSurvivesAResizeAfterTheEnd) {
    REQUIRE_MOUNTS();
    REQUIRE_XTERMJS();
    std::string output = AlertOutput(97);
    XtermScreen narrowed = Replay(output, 25, 80, {"20x60"});
    for (size_t row = 0; row < narrowed.rows.size(); ++row) {
        const std::vector<XtermCell>& cells = narrowed.rows[row];
        if (cells[17].text == "│") {
            EXPECT_FALSE(narrowed.wrapped[row]) << "row " << row + 1;
        }
    }
    ExpectWholeAttentionBox(Replay(output, 25, 80, {"20x60", "25x80"}));
}

struct Panel {
    int rows, columns;
};

class XtermjsPanelTest : public ::testing::TestWithParam<Panel> {};

// VS Code's terminal panel is often 12-15 rows: the box, its prompt and the
// shell's prompt line after it are all in view.
TEST_P(XtermjsPanelTest, ShowsTheWholeBoxAndThePromptBelowIt) {
    REQUIRE_MOUNTS();
    REQUIRE_XTERMJS();
    const Panel panel = GetParam();
    XtermScreen screen =
        Replay(AlertOutput(97, panel.rows, panel.columns), panel.rows, panel.columns);
    ExpectWholeAttentionBox(screen);
    int top, left;
    FindCorner(screen, top, left);
    EXPECT_GT(screen.cursorRow, top + 7) << "the shell's prompt below the box";
    EXPECT_EQ(screen.cursorColumn, 1);
}

INSTANTIATE_TEST_SUITE_P(Sizes, XtermjsPanelTest,
                         ::testing::Values(Panel{15, 80}, Panel{12, 80}, Panel{15, 120},
                                           Panel{12, 46}),
                         [](const ::testing::TestParamInfo<Panel>& p) {
                             return std::to_string(p.param.rows) + "x" +
                                    std::to_string(p.param.columns);
                         });

} // namespace
