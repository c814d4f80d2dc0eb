// The whole program under a real terminal emulator, for each level.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <ostream>
#include <regex>

#include "tests/pty_terminal.h"
#include "tests/volgauge_runs.h"

namespace {

constexpr int yellow = 11, lightRed = 9, brightWhite = 15, black = 0;

struct LevelCase {
    const char* name;
    int usedBlocks; // of 100
    const char* title;
    int titleRow, titleColumn;
    std::vector<std::pair<int, std::string>> lines; // row, text from column 23
    int frameColour;
    bool blink;
    int promptRow;
};

void PrintTo(const LevelCase& c, std::ostream* out) {
    *out << c.name;
}

class AlertRunTest : public ::testing::TestWithParam<LevelCase> {};

TEST_P(AlertRunTest, ShowsTheBoxTextPromptAndEndsOnAKey) {
    REQUIRE_MOUNTS();
    const LevelCase& c = GetParam();
    PtyRun run = StartInPty(OnDriveFilled(100, c.usedBlocks, "", reportLeftoverInput));
    ASSERT_TRUE(WaitForScreenText(run, "Press a key...", 10)) << run.output;

    EXPECT_EQ(CellsText(run, c.titleRow, c.titleColumn, static_cast<int>(strlen(c.title))),
              c.title);
    for (const auto& [row, text] : c.lines) {
        std::string got;
        for (int column = 23; column < 23 + static_cast<int>(text.size()); ++column)
            got += CellAt(run, row, column).text;
        EXPECT_EQ(got, text) << "row " << row;
        EXPECT_EQ(CellAt(run, row, 23).foreground, brightWhite);
        EXPECT_EQ(CellAt(run, row, 23).background, black);
    }
    ScreenCell corner = CellAt(run, c.titleRow, 18);
    EXPECT_EQ(corner.text, "┌");
    EXPECT_EQ(corner.foreground, c.frameColour);
    EXPECT_EQ(corner.blink, c.blink);
    EXPECT_EQ(CellAt(run, c.promptRow + 1, 61).text, "┘");
    std::string prompt;
    for (int column = 32; column < 46; ++column) prompt += CellAt(run, c.promptRow, column).text;
    EXPECT_EQ(prompt, "Press a key...");
    EXPECT_FALSE(CellAt(run, c.promptRow, 32).blink);
    EXPECT_TRUE(WaitForCursor(run, c.promptRow + 1, 1, 1.0)) << "the cursor below the prompt line";
    // The cleared screen is black, not the terminal's own background, and its
    // blanks bright white, as the PC's cleared screen holds them.
    EXPECT_EQ(CellAt(run, 1, 1).background, black);
    // No shadow: right of the frame and below it the cleared screen goes on.
    const std::pair<int, int> besides[] = {
        {c.titleRow + 1, 62}, {c.titleRow + 2, 63}, {c.promptRow + 2, 20}, {c.promptRow + 2, 62}};
    for (auto [row, column] : besides) {
        EXPECT_EQ(CellAt(run, row, column).text, " ") << row << "," << column;
        EXPECT_EQ(CellAt(run, row, column).foreground, brightWhite) << row << "," << column;
        EXPECT_EQ(CellAt(run, row, column).background, black) << row << "," << column;
    }

    SendKeys(run, "\x1b[A"); // an arrow key: nothing of it may be left for the shell
    ASSERT_TRUE(WaitForScreenText(run, ">END", 10)) << run.output;
    EXPECT_TRUE(WaitForExit(run, 5));
    EXPECT_TRUE(WIFEXITED(run.exitStatus) && WEXITSTATUS(run.exitStatus) == 0);
    EXPECT_NE(ScreenRowText(run, c.promptRow + 2).find("LEFT<>END"), std::string::npos)
        << ScreenRowText(run, c.promptRow + 2);
    // The box stays on the screen after the end.
    EXPECT_EQ(CellAt(run, c.titleRow, 18).text, "┌");
    Finish(run);
}

// Every SGR sequence of a stream, as its parameter lists.
std::vector<std::string> SgrParameters(const std::string& out) {
    std::vector<std::string> found;
    for (size_t i = out.find("\x1b["); i != std::string::npos; i = out.find("\x1b[", i + 1)) {
        size_t end = out.find_first_not_of("0123456789;?", i + 2);
        if (end != std::string::npos && out[end] == 'm')
            found.push_back(out.substr(i + 2, end - i - 2));
    }
    return found;
}

// Where the stream moves the cursor twice with nothing drawn between: a run
// of moves (cursor positions, moves forward, CR, LF; showing or hiding the
// cursor draws nothing either) is one position, one move forward, or CR LF
// with at most one move forward. npos where there is none.
size_t RedundantMove(const std::string& out) {
    static const std::regex move("\\x1b\\[[0-9;]*[HC]|\\x1b\\[\\?25[hl]|\\r|\\n");
    size_t start = std::string::npos;
    int positions = 0, forwards = 0, lineMoves = 0;
    for (size_t i = 0; i <= out.size();) {
        std::smatch m;
        std::string rest = out.substr(i, 12);
        if (i < out.size() &&
            std::regex_search(rest, m, move, std::regex_constants::match_continuous)) {
            if (start == std::string::npos) start = i;
            char last = m.str(0).back();
            positions += last == 'H';
            forwards += last == 'C';
            lineMoves += last == '\r' || last == '\n';
            i += m.length(0);
            continue;
        }
        if (start != std::string::npos &&
            (positions + forwards > 1 || (positions == 1 && lineMoves > 0)))
            return start;
        start = std::string::npos;
        positions = forwards = lineMoves = 0;
        ++i;
    }
    return std::string::npos;
}

// What Emacs's terminal (term.el) and every byte count need of the stream:
// no SGR 25 (term.el resets every attribute on it), no character set touched
// where UTF-8 draws every glyph (term.el takes a needless one for a move),
// each text line in one piece, and no cursor placements with nothing between
// them.
TEST_P(AlertRunTest, TheStreamSuitsEmacsAndSpendsNoBytesOnNothing) {
    REQUIRE_MOUNTS();
    const LevelCase& c = GetParam();
    PtyRun run = StartInPty(OnDriveFilled(100, c.usedBlocks, "", reportLeftoverInput));
    ASSERT_TRUE(WaitForScreenText(run, "Press a key...", 10)) << run.output;
    SendKeys(run, "x");
    ASSERT_TRUE(WaitForScreenText(run, ">END", 10)) << run.output;
    const std::string& out = run.output;
    for (const std::string& sgr : SgrParameters(out)) {
        std::string list = ";" + sgr + ";";
        EXPECT_EQ(list.find(";25;"), std::string::npos) << "SGR " << sgr;
    }
    EXPECT_EQ(out.find("\x1b("), std::string::npos) << "a character set chosen";
    for (const auto& [row, text] : c.lines) EXPECT_NE(out.find(text), std::string::npos) << text;
    EXPECT_NE(out.find("Press a key..."), std::string::npos);
    size_t at = RedundantMove(out);
    EXPECT_EQ(at, std::string::npos)
        << "moves in a row: " << out.substr(at == std::string::npos ? 0 : at, 30);
    Finish(run);
}

INSTANTIATE_TEST_SUITE_P(Levels, AlertRunTest,
                         ::testing::Values(LevelCase{"Notice",
                                                     88,
                                                     "[NOTICE!]",
                                                     8,
                                                     35,
                                                     {{9, "This drive is getting full!"},
                                                      {10, "Currently there is more than"},
                                                      {11, "85% of it in use. This would be"},
                                                      {12, "A good time to archive some things."}},
                                                     yellow,
                                                     false,
                                                     13},
                                           LevelCase{"Warning",
                                                     91,
                                                     "[WARNING!]",
                                                     8,
                                                     35,
                                                     {{10, "This drive is almost full!"},
                                                      {11, "Currently there is more than"},
                                                      {12, "90% of it in use."}},
                                                     yellow,
                                                     true,
                                                     13},
                                           LevelCase{"Attention",
                                                     97,
                                                     "[ATTENTION!]",
                                                     8,
                                                     33,
                                                     {{9, "This hard drive is full!"},
                                                      {10, "Currently there is more than"},
                                                      {11, "95% of it in use. System performance"},
                                                      {12, "may be compromised. Archiving must"},
                                                      {13, "be done now to free some disk space."}},
                                                     lightRed,
                                                     true,
                                                     14}),
                         [](const ::testing::TestParamInfo<LevelCase>& p) { return p.param.name; });

TEST(AlertRun, TheNoticeBellRingsAndTheWarningBoxKeepsItsFirstRowEmpty) {
    REQUIRE_MOUNTS();
    PtyRun notice = StartInPty(OnDriveFilled(100, 88));
    ASSERT_TRUE(WaitForScreenText(notice, "Press a key...", 10));
    EXPECT_NE(notice.output.find('\a'), std::string::npos);
    Finish(notice);

    PtyRun warning = StartInPty(OnDriveFilled(100, 91));
    ASSERT_TRUE(WaitForScreenText(warning, "Press a key...", 10));
    EXPECT_EQ(warning.output.find('\a'), std::string::npos);
    for (int column = 19; column <= 60; ++column)
        EXPECT_EQ(CellAt(warning, 9, column).text, " ") << column;
    Finish(warning);
}

TEST(AlertRun, AKeyTypedDuringTheAnimationEndsTheWaitAtOnce) {
    REQUIRE_MOUNTS();
    PtyRun run = StartInPty(OnDriveFilled(100, 88));
    ASSERT_TRUE(WaitForScreenText(run, "┌", 5));
    SendKeys(run, "q");
    ASSERT_TRUE(WaitForExit(run, 5));
    EXPECT_TRUE(WIFEXITED(run.exitStatus) && WEXITSTATUS(run.exitStatus) == 0);
    EXPECT_NE(ScreenRowText(run, 13).find("Press a key..."), std::string::npos);
    EXPECT_EQ(ScreenRowText(run, 13).find('q'), std::string::npos) << "the key is not echoed";
    Finish(run);
}

// Each key ends the wait at once and nothing of it reaches the shell; what is
// typed after it does.
struct TypedKey {
    const char* name;
    std::string bytes;
    const char* language;
    const char* leftover; // what the shell then reads, as hex
};

void PrintTo(const TypedKey& k, std::ostream* out) {
    *out << k.name;
}

class TypedKeyTest : public ::testing::TestWithParam<TypedKey> {};

TEST_P(TypedKeyTest, EndsTheWaitAndLeavesOnlyWhatFollows) {
    REQUIRE_MOUNTS();
    const TypedKey& k = GetParam();
    PtyRun run = StartInPty(OnDriveFilled(100, 88, "", reportLeftoverInput), 25, 80,
                            {std::string("LANG=") + k.language});
    ASSERT_TRUE(WaitForScreenText(run, "Press a key...", 10)) << run.output;
    SendKeys(run, k.bytes);
    ASSERT_TRUE(WaitForScreenText(run, ">END", 10)) << run.output;
    EXPECT_NE(ScreenRowText(run, 15).find(std::string("LEFT<") + k.leftover + ">END"),
              std::string::npos)
        << ScreenRowText(run, 15);
    Finish(run);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, TypedKeyTest,
    ::testing::Values(TypedKey{"rxvt_shift_f12_then_y", "\x1b[24$y", "C.UTF-8", "79"},
                      TypedKey{"rxvt_ctrl_insert_then_y", "\x1b[2^y", "C.UTF-8", "79"},
                      TypedKey{"rxvt_ctrl_up_then_y", "\x1bOay", "C.UTF-8", "79"},
                      TypedKey{"xterm_modify_other_keys", "\x1b[27;5;97~y", "C.UTF-8", "79"},
                      TypedKey{"csi_u", "\x1b[99;5uy", "C.UTF-8", "79"},
                      TypedKey{"junk_csi_40_bytes", "\x1b[" + std::string(37, '1') + "m", "C.UTF-8",
                               ""},
                      // Three and four UTF-8 bytes are one key each; the y stays.
                      TypedKey{"utf8_three_bytes_then_y", "\xe2\x94\x80y", "C.UTF-8", "79"},
                      TypedKey{"utf8_four_bytes_then_y", "\xf0\x9f\x98\x80y", "C.UTF-8", "79"},
                      // Ctrl-C and Ctrl-Z are keys, not signals, while the alert waits.
                      TypedKey{"ctrl_c_then_y", "\x03y", "C.UTF-8", "79"},
                      TypedKey{"ctrl_z_then_y", "\x1ay", "C.UTF-8", "79"},
                      // Ctrl-S and Ctrl-Q are keys, not flow control.
                      TypedKey{"ctrl_s_then_y", "\x13y", "C.UTF-8", "79"},
                      TypedKey{"ctrl_q_then_y", "\x11y", "C.UTF-8", "79"},
                      // é in a Latin-1 terminal is one key at once; the y stays.
                      TypedKey{"latin1_e_acute_then_y", "\xe9y", "C", "79"}),
    [](const ::testing::TestParamInfo<TypedKey>& p) { return p.param.name; });

TEST(AlertRun, AKeyTypedBeforeTheProgramStartsIsKeptAndEndsTheWait) {
    REQUIRE_MOUNTS();
    // Typed ahead while the shell was still busy: the alert takes the first
    // key, and what follows it stays for the shell.
    PtyRun run = StartInPty("sleep 0.3; " + OnDriveFilled(100, 88, "", reportLeftoverInput));
    SendKeys(run, "xy");
    ASSERT_TRUE(WaitForScreenText(run, ">END", 10)) << run.output;
    EXPECT_NE(ScreenRowText(run, 15).find("LEFT<79>END"), std::string::npos)
        << ScreenRowText(run, 15);
    Finish(run);
}

class SplitKeyTest : public ::testing::TestWithParam<int> {};

// A slow or busy link (ssh) delivers the Esc of a key and the rest apart:
// nothing of the key may reach the shell for gaps up to 250 ms.
TEST_P(SplitKeyTest, ASequenceSplitAcrossReadsIsStillOneKey) {
    REQUIRE_MOUNTS();
    PtyRun run = StartInPty(OnDriveFilled(100, 88, "", reportLeftoverInput));
    ASSERT_TRUE(WaitForScreenText(run, "Press a key...", 10)) << run.output;
    SendKeys(run, "\x1b");
    // The Esc alone has not ended the wait when the rest comes.
    EXPECT_FALSE(WaitForScreenText(run, ">END", GetParam() / 1000.0)) << "ended on the Esc";
    SendKeys(run, "[A");
    ASSERT_TRUE(WaitForScreenText(run, ">END", 10)) << run.output;
    EXPECT_NE(ScreenRowText(run, 15).find("LEFT<>END"), std::string::npos)
        << ScreenRowText(run, 15);
    Finish(run);
}

INSTANTIATE_TEST_SUITE_P(Gaps, SplitKeyTest, ::testing::Values(20, 100, 250),
                         [](const ::testing::TestParamInfo<int>& p) {
                             return std::to_string(p.param) + "ms";
                         });

TEST(AlertRun, TheErrorScreenDoesNotWait) {
    REQUIRE_MOUNTS();
    // 51,200 blocks: more than 32,767 clusters, and no capacity given.
    PtyRun run = StartInPty(OnDriveFilled(51200, 10));
    ASSERT_TRUE(WaitForExit(run, 10)) << run.output;
    EXPECT_TRUE(WIFEXITED(run.exitStatus) && WEXITSTATUS(run.exitStatus) == 0);
    EXPECT_NE(ScreenRowText(run, 7).find("[ERROR!]"), std::string::npos);
    const char* lines[] = {"This drive is too big to auto-detect", "the size.  Use a command line ",
                           "parameter to indicate the number of", "Megabytes. IE: VOLGAUGE 200"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(CellsText(run, 9 + i, 23, static_cast<int>(std::string(lines[i]).size())),
                  lines[i]);
    EXPECT_EQ(ScreenRowText(run, 13).find("Press"), std::string::npos);
    int row, column;
    CursorAt(run, row, column);
    EXPECT_EQ(row, 23);
    EXPECT_EQ(column, 1);
    Finish(run);
}

TEST(AlertRun, TheSameDriveWithItsCapacityGivenIsMeasured) {
    REQUIRE_MOUNTS();
    // 51,200 blocks of which 10 used, against a given 10 MB: far from full.
    std::string measured = OutputOfRun(OnDriveFilled(51200, 51200 - 2000, "10"));
    EXPECT_NE(measured.find("This disk drive is 18% full."), std::string::npos) << measured;
    // The ERROR! box's advice followed on the empty drive: more than 32,767
    // free clusters are no false alarm.
    std::string advised = OutputOfRun(OnDriveFilled(51200, 0, "210"));
    EXPECT_NE(advised.find("This disk drive is 0% full."), std::string::npos) << advised;
}

TEST(AlertRun, RedirectedInputIsNoKeyboardTheTerminalIs) {
    REQUIRE_MOUNTS();
    // An exhausted standard input does not end the wait: the key comes from
    // the terminal, and the empty line follows the prompt.
    PtyRun exhausted = StartInPty(OnDriveFilled(100, 88, "< /dev/null", "echo AFTER"));
    ASSERT_TRUE(WaitForScreenText(exhausted, "Press a key...", 10));
    EXPECT_FALSE(WaitForExit(exhausted, 0.3));
    SendKeys(exhausted, "k");
    ASSERT_TRUE(WaitForExit(exhausted, 10));
    EXPECT_TRUE(WIFEXITED(exhausted.exitStatus) && WEXITSTATUS(exhausted.exitStatus) == 0);
    EXPECT_NE(ScreenRowText(exhausted, 13).find("Press a key..."), std::string::npos);
    EXPECT_NE(ScreenRowText(exhausted, 15).find("AFTER"), std::string::npos);
    Finish(exhausted);

    // A byte of piped input is not a key: it stays for the program after.
    PtyRun oneByte =
        StartInPty("printf x | " + OnDriveFilled(100, 88, "", "od -An -c | tr -d \" \""));
    ASSERT_TRUE(WaitForScreenText(oneByte, "Press a key...", 10));
    SendKeys(oneByte, "k");
    ASSERT_TRUE(WaitForExit(oneByte, 10));
    EXPECT_EQ(ScreenRowText(oneByte, 15).substr(0, 2), "x ") << ScreenRowText(oneByte, 15);
    Finish(oneByte);
}

} // namespace

#include <vterm.h>

namespace {

// Replays what the program wrote into a fresh terminal one byte at a time and
// notes each whole box seen on the way: one top-left and one bottom-right corner,
// with the other two corners where they belong.
struct Rectangle {
    int top, left, bottom, right;
    bool operator==(const Rectangle&) const = default;
};

std::vector<Rectangle> FramesSeen(const std::string& output) {
    VTerm* vt = vterm_new(25, 80);
    vterm_set_utf8(vt, 1);
    VTermScreen* screen = vterm_obtain_screen(vt);
    vterm_screen_reset(screen, 1);
    auto at = [screen](int row, int column) {
        VTermScreenCell cell;
        vterm_screen_get_cell(screen, VTermPos{row - 1, column - 1}, &cell);
        return cell.chars[0];
    };
    std::vector<Rectangle> frames;
    for (char byte : output) {
        vterm_input_write(vt, &byte, 1);
        if (static_cast<unsigned char>(byte) != 0x98 && static_cast<unsigned char>(byte) != 0x90)
            continue; // only the last byte of a corner can complete a frame
        int tops = 0, bottoms = 0;
        Rectangle r{};
        for (int row = 1; row <= 25; ++row)
            for (int column = 1; column <= 80; ++column) {
                uint32_t c = at(row, column);
                if (c == U'┌') ++tops, r.top = row, r.left = column;
                if (c == U'┘') ++bottoms, r.bottom = row, r.right = column;
            }
        if (tops != 1 || bottoms != 1 || at(r.top, r.right) != U'┐' || at(r.bottom, r.left) != U'└')
            continue;
        if (frames.empty() || !(frames.back() == r)) frames.push_back(r);
    }
    vterm_free(vt);
    return frames;
}

TEST(AlertRun, TheGrowingBoxReachesTheTerminalFrameByFrame) {
    REQUIRE_MOUNTS();
    PtyRun run = StartInPty(OnDriveFilled(100, 88));
    ASSERT_TRUE(WaitForScreenText(run, "Press a key...", 10));
    std::vector<Rectangle> frames = FramesSeen(run.output);
    // The frame around interiors (10,36)-(12,43) ... (9,19)-(13,60).
    const std::vector<Rectangle> expected = {{9, 35, 13, 44}, {8, 32, 14, 47}, {8, 29, 14, 50},
                                             {8, 26, 14, 53}, {8, 23, 14, 56}, {8, 20, 14, 59},
                                             {8, 18, 14, 61}};
    EXPECT_EQ(frames, expected);
    Finish(run);
}

} // namespace
