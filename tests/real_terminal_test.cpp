// The alert inside real terminal programs that people run it in: GNU screen
// in its default configuration (which has no background-colour erase) and
// tmux, each running inside the libvterm harness.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>

#include <cstdlib>
#include <fstream>
#include <ostream>
#include <utility>

#include "tests/pty_terminal.h"
#include "tests/volgauge_runs.h"

namespace {

constexpr int yellow = 11, brightWhite = 15, black = 0;

struct Multiplexer {
    const char* name;
    // The shell command that runs `script` inside it, with its files in `dir`.
    std::string (*command)(const std::string& dir, const std::string& script);
};

void PrintTo(const Multiplexer& m, std::ostream* out) {
    *out << m.name;
}

std::string InScreen(const std::string& dir, const std::string& script) {
    // Screen's defaults, without its start-up page and without utmp entries.
    std::ofstream(dir + "/screenrc") << "startup_message off\ndeflogin off\n";
    return "SYSSCREENRC=/dev/null SCREENDIR=" + dir + "/screens screen -c " + dir +
           "/screenrc sh " + script;
}

std::string InTmux(const std::string& dir, const std::string& script) {
    std::ofstream(dir + "/tmux.conf") << "set -g status off\n";
    return "tmux -S " + dir + "/socket -f " + dir + "/tmux.conf new-session sh " + script;
}

class RealTerminalTest : public ::testing::TestWithParam<Multiplexer> {
  protected:
    // Starts the program on a drive filled to `usedBlocks` of 100 inside the
    // multiplexer; after it, the shell reports what it finds in its input and
    // waits to be looked at.
    PtyRun Start(int usedBlocks) {
        script = scratch.path + "/run.sh";
        // The multiplexer's server runs the program: it notes its pid.
        std::string launcher = scratch.path + "/launch.sh";
        std::ofstream(launcher) << "echo $$ >" << scratch.path << "/pid\nexec \"$@\"\n";
        std::ofstream(script) << OnDriveFilled(100, usedBlocks, "",
                                               std::string("echo rc=$?; ") + reportLeftoverInput,
                                               "sh " + launcher + " ")
                              << "; sleep 30\n";
        mkdir((scratch.path + "/screens").c_str(), 0700);
        return StartInPty(GetParam().command(scratch.path, script));
    }
    // The multiplexer's server outlives its client: end everything of this test.
    void TearDown() override {
        // The terminal programs this test started, found by their scratch directory.
        int ignored = std::system(("pkill -f '" + scratch.path + "'").c_str());
        (void)ignored;
    }
    pid_t ProgramPid() {
        std::string text = FileText(scratch.path + "/pid");
        return text.empty() ? -1 : static_cast<pid_t>(std::stol(text));
    }
    ScratchDirectory scratch;
    std::string script;
};

bool IsYellow(const ScreenCell& c) {
    return c.foreground == yellow;
}

// What a user sees of the finished NOTICE! box: the frame in yellow, the text
// in bright white, and every blank of the box and of the cleared screen black,
// not the terminal's own background.
void ExpectNoticeScreen(PtyRun& run) {
    EXPECT_EQ(CellAt(run, 8, 18).text, "┌");
    EXPECT_TRUE(IsYellow(CellAt(run, 8, 18))) << CellAt(run, 8, 18).foreground;
    EXPECT_EQ(CellsText(run, 8, 35, 9), "[NOTICE!]");
    EXPECT_EQ(CellsText(run, 10, 23, 28), "Currently there is more than");
    EXPECT_EQ(CellAt(run, 10, 23).foreground, brightWhite);
    struct At {
        int row, column;
    } blanks[] = {{10, 20}, {10, 32}, {10, 60}, {13, 20}, {1, 1}, {5, 70}, {20, 40}};
    for (const At& at : blanks) {
        ScreenCell cell = CellAt(run, at.row, at.column);
        EXPECT_EQ(cell.text, " ") << at.row << "," << at.column;
        EXPECT_EQ(cell.background, black) << at.row << "," << at.column;
        EXPECT_FALSE(cell.blink) << at.row << "," << at.column;
    }
}

TEST_P(RealTerminalTest, TheNoticeBoxIsPaintedWhole) {
    REQUIRE_MOUNTS();
    PtyRun run = Start(88);
    ASSERT_TRUE(WaitForScreenText(run, "Press a key...", 15)) << run.output;
    ExpectNoticeScreen(run);
    SendKeys(run, "x");
    ASSERT_TRUE(WaitForScreenText(run, ">END", 10));
    EXPECT_NE(ScreenRowText(run, 15).find("rc=0"), std::string::npos) << ScreenRowText(run, 15);
    EXPECT_NE(ScreenRowText(run, 16).find("LEFT<>END"), std::string::npos);
    Finish(run);
}

TEST_P(RealTerminalTest, TheWarningFrameBlinksAndItsBlanksDoNot) {
    REQUIRE_MOUNTS();
    PtyRun run = Start(91);
    ASSERT_TRUE(WaitForScreenText(run, "Press a key...", 15)) << run.output;
    EXPECT_EQ(CellsText(run, 8, 35, 10), "[WARNING!]");
    EXPECT_TRUE(CellAt(run, 8, 18).blink);
    EXPECT_TRUE(IsYellow(CellAt(run, 8, 18)));
    for (int column = 19; column <= 60; ++column) {
        ScreenCell cell = CellAt(run, 9, column);
        EXPECT_EQ(cell.background, black) << column;
        EXPECT_FALSE(cell.blink) << column;
    }
    EXPECT_FALSE(CellAt(run, 13, 32).blink) << "the prompt";
    SendKeys(run, "x");
    ASSERT_TRUE(WaitForScreenText(run, ">END", 10));
    Finish(run);
}

TEST_P(RealTerminalTest, AResizedTerminalIsPaintedAsBefore) {
    REQUIRE_MOUNTS();
    PtyRun run = Start(88);
    ASSERT_TRUE(WaitForScreenText(run, "Press a key...", 15)) << run.output;
    std::vector<ScreenCell> before;
    for (int row = 1; row <= 25; ++row)
        for (int column = 1; column <= 80; ++column) before.push_back(CellAt(run, row, column));
    pid_t program = ProgramPid();
    ASSERT_GT(program, 0);
    // Each resize has the program paint its whole screen again: at least one
    // blank for each of its 2,000 cells.
    for (auto [rows, columns] : {std::pair{30, 100}, std::pair{25, 80}}) {
        long written = BytesWritten(program);
        Resize(run, rows, columns);
        for (int i = 0; i < 500 && BytesWritten(program) < written + 2000; ++i) ReadFor(run, 0.01);
        ASSERT_GE(BytesWritten(program), written + 2000) << "painted anew at " << rows;
        ASSERT_TRUE(WaitForSystemCall(run, program, {SYS_ppoll}, 5)) << "waiting for the key";
    }
    // What the multiplexer shows once it has passed the paint on. A blank
    // shows its background alone: its foreground may differ.
    auto blank = [](const ScreenCell& cell) { return cell.text == " " || cell.text.empty(); };
    auto same = [&] {
        for (int row = 1; row <= 25; ++row)
            for (int column = 1; column <= 80; ++column) {
                ScreenCell cell = CellAt(run, row, column);
                const ScreenCell& was = before[(row - 1) * 80 + column - 1];
                if (cell.text != was.text || (!blank(cell) && cell.foreground != was.foreground) ||
                    cell.background != was.background || cell.blink != was.blink)
                    return false;
            }
        return true;
    };
    for (int i = 0; i < 300 && !same(); ++i) ReadFor(run, 0.01);
    ExpectNoticeScreen(run);
    for (int row = 1; row <= 25; ++row)
        for (int column = 1; column <= 80; ++column) {
            ScreenCell cell = CellAt(run, row, column);
            const ScreenCell& was = before[(row - 1) * 80 + column - 1];
            ASSERT_EQ(cell.text, was.text) << row << "," << column;
            if (!blank(cell)) {
                ASSERT_EQ(cell.foreground, was.foreground) << row << "," << column;
            }
            ASSERT_EQ(cell.background, was.background) << row << "," << column;
            ASSERT_EQ(cell.blink, was.blink) << row << "," << column;
        }
    SendKeys(run, "x");
    ASSERT_TRUE(WaitForScreenText(run, ">END", 10));
    Finish(run);
}

// Keys as rxvt, xterm and other terminals send them, fed as bytes: each ends
// the wait at once and leaves nothing of itself for the shell. One session of
// the multiplexer runs the program once for each key; what the shell then
// finds in its input goes to a file for each run.
TEST_P(RealTerminalTest, ModifiedKeysLeaveNothingForTheShell) {
    REQUIRE_MOUNTS();
    const std::vector<std::string> keys = {
        "\x1b[24$", "\x1b[2^",       "\x1b[11@",   "\x1bOa",
        "\x1b[a",   "\x1b[27;5;97~", "\x1b[99;5u", "\x1b[1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1m"};
    std::string launcher = scratch.path + "/launch.sh";
    std::ofstream(launcher) << "echo $$ >" << scratch.path << "/pid\nexec \"$@\"\n";
    std::string runs = "for i in $(seq " + std::to_string(keys.size()) + "); do sh " + launcher +
                       " " + VOLGAUGE_BINARY + "; { " + reportLeftoverInput + "; } >" +
                       scratch.path + "/left$i; done";
    script = scratch.path + "/run.sh";
    std::ofstream(script) << ProgramOnDriveFilled(runs, 100, 88, "", "true") << "; sleep 30\n";
    mkdir((scratch.path + "/screens").c_str(), 0700);
    PtyRun run = StartInPty(GetParam().command(scratch.path, script));
    pid_t previous = -1;
    for (size_t i = 0; i < keys.size(); ++i) {
        // This run's program, at its key wait with its screen painted.
        pid_t program = -1;
        for (int t = 0; t < 1500 && (program <= 0 || program == previous); ++t) {
            program = ProgramPid();
            ReadFor(run, 0.01);
        }
        ASSERT_NE(program, previous) << "run " << i + 1 << " started";
        for (int t = 0; t < 1000 && BytesWritten(program) < 2000; ++t) ReadFor(run, 0.01);
        ASSERT_TRUE(WaitForSystemCall(run, program, {SYS_ppoll}, 10)) << "run " << i + 1;
        ASSERT_TRUE(WaitForScreenText(run, "Press a key...", 10)) << run.output;
        SendKeys(run, keys[i]);
        std::string left = scratch.path + "/left" + std::to_string(i + 1);
        for (int t = 0; t < 1000 && FileText(left).find(">END") == std::string::npos; ++t)
            ReadFor(run, 0.01);
        EXPECT_EQ(FileText(left), "LEFT<>END") << "key " << i + 1;
        previous = program;
    }
    Finish(run);
}

INSTANTIATE_TEST_SUITE_P(Multiplexers, RealTerminalTest,
                         ::testing::Values(Multiplexer{"screen", InScreen},
                                           Multiplexer{"tmux", InTmux}),
                         [](const ::testing::TestParamInfo<Multiplexer>& p) {
                             return p.param.name;
                         });

} // namespace
