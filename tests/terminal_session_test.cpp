// How the program treats the user's terminal: the one-line report, the error
// report, odd terminals, signals and resizes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>

#include "tests/pty_terminal.h"
#include "tests/volgauge_runs.h"

namespace {

bool ExitedZero(const PtyRun& run) {
    return WIFEXITED(run.exitStatus) && WEXITSTATUS(run.exitStatus) == 0;
}

TEST(ReportLine, IsOnePlainLineAtTheShellsCursor) {
    REQUIRE_MOUNTS();
    PtyRun run = StartInPty("echo BEFORE; " + OnDriveFilled(100, 45, "", "echo AFTER"));
    ASSERT_TRUE(WaitForExit(run, 10));
    EXPECT_TRUE(ExitedZero(run));
    EXPECT_EQ(ScreenRowText(run, 1).substr(0, 6), "BEFORE");
    EXPECT_EQ(ScreenRowText(run, 2).substr(0, 28), "This disk drive is 45% full.");
    EXPECT_EQ(ScreenRowText(run, 3).substr(0, 5), "AFTER");
    EXPECT_EQ(run.output.find('\x1b'), std::string::npos) << "no escape sequence at all";
    Finish(run);
}

TEST(ReportLine, AnEmptyDriveAndAGivenCapacityLargerThanTheDrive) {
    REQUIRE_MOUNTS();
    PtyRun empty = StartInPty(OnDriveFilled(100, 0));
    ASSERT_TRUE(WaitForExit(empty, 10));
    EXPECT_NE(empty.output.find("This disk drive is 0% full."), std::string::npos);
    Finish(empty);
    // 100 blocks with 50 free (204,800 bytes) against 0.16384 MB: free exceeds it.
    PtyRun negative = StartInPty(OnDriveFilled(100, 50, "0.16384"));
    ASSERT_TRUE(WaitForExit(negative, 10));
    EXPECT_NE(negative.output.find("This disk drive is-25% full."), std::string::npos)
        << negative.output;
    Finish(negative);
}

TEST(ErrorReport, ShowsTheMessageAndWaitsForAFreshKey) {
    // /proc has no blocks: 0 / 0.
    PtyRun run = StartInPty(std::string("cd /proc && ") + VOLGAUGE_BINARY + "; echo AFTER");
    ASSERT_TRUE(WaitForScreenText(run, "Hit any key to return to system", 10)) << run.output;
    EXPECT_EQ(ScreenRowText(run, 1).substr(0, 58),
              "Overflow in line 0 of module VOLGAUGE at address 0000:0030");
    EXPECT_EQ(ScreenRowText(run, 2).substr(0, 5), "     ");
    EXPECT_EQ(ScreenRowText(run, 3).substr(0, 31), "Hit any key to return to system");
    EXPECT_FALSE(WaitForExit(run, 0.3)) << "it waits for a key";
    SendKeys(run, "k");
    ASSERT_TRUE(WaitForExit(run, 5));
    EXPECT_TRUE(ExitedZero(run));
    EXPECT_TRUE(TerminalEchoes(run));
    Finish(run);
}

TEST(ErrorReport, WithOutputRedirectedDoesNotWait) {
    PtyRun run = StartInPty(std::string("cd /proc && ") + VOLGAUGE_BINARY + " | cat; echo AFTER");
    ASSERT_TRUE(WaitForScreenText(run, "AFTER", 10));
    EXPECT_NE(ScreenRowText(run, 1).find("Overflow in line 0 of module VOLGAUGE"),
              std::string::npos);
    EXPECT_EQ(run.output.find("Hit any key"), std::string::npos);
    Finish(run);
}

struct OddTerminal {
    const char* name;
    std::vector<std::string> environment;
    int rows, columns;
    bool escapes; // whether escape sequences are expected
};

class OddTerminalTest : public ::testing::TestWithParam<OddTerminal> {};

TEST_P(OddTerminalTest, TheAlertStillWorksAndTheTerminalIsGivenBack) {
    REQUIRE_MOUNTS();
    const OddTerminal& c = GetParam();
    PtyRun run =
        StartInPty(OnDriveFilled(100, 88, "", "echo AFTER"), c.rows, c.columns, c.environment);
    ASSERT_TRUE(WaitForScreenText(run, "This drive is getting full!", 10)) << run.output;
    EXPECT_EQ(run.output.find('\x1b') != std::string::npos, c.escapes);
    SendKeys(run, "x");
    ASSERT_TRUE(WaitForScreenText(run, "AFTER", 10));
    ASSERT_TRUE(WaitForExit(run, 5));
    EXPECT_TRUE(ExitedZero(run));
    EXPECT_TRUE(TerminalEchoes(run));
    Finish(run);
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, OddTerminalTest,
    ::testing::Values(OddTerminal{"dumb", {"TERM=dumb"}, 25, 80, false},
                      OddTerminal{"unset", {"TERM="}, 25, 80, false},
                      OddTerminal{"unknown", {"TERM=no-such-terminal"}, 25, 80, true},
                      OddTerminal{"linux", {"TERM=linux"}, 25, 80, true},
                      OddTerminal{"c_locale", {"LANG=C"}, 25, 80, true},
                      OddTerminal{"small", {}, 12, 50, true},
                      OddTerminal{"large", {}, 50, 200, true}),
    [](const ::testing::TestParamInfo<OddTerminal>& p) { return p.param.name; });

TEST(OddTerminals, WithoutUtf8TheFrameIsDrawnWithDecGraphics) {
    REQUIRE_MOUNTS();
    PtyRun run = StartInPty(OnDriveFilled(100, 88), 25, 80, {"LANG=C", "LC_ALL=", "LC_CTYPE="});
    ASSERT_TRUE(WaitForScreenText(run, "Press a key...", 10));
    EXPECT_NE(run.output.find("\x1b(0"), std::string::npos);
    EXPECT_EQ(CellAt(run, 8, 18).text, "┌"); // the terminal draws DEC 'l' as a corner
    for (unsigned char c : run.output) ASSERT_LT(c, 0x80);
    SendKeys(run, "x");
    ASSERT_TRUE(WaitForExit(run, 5));
    EXPECT_NE(run.output.rfind("\x1b(B"), std::string::npos);
    Finish(run);
}

TEST(OddTerminals, ASmallTerminalShowsWhatFits) {
    REQUIRE_MOUNTS();
    PtyRun run = StartInPty(OnDriveFilled(100, 88), 12, 50);
    ASSERT_TRUE(WaitForScreenText(run, "This drive", 10));
    EXPECT_EQ(CellAt(run, 8, 18).text, "┌");
    EXPECT_EQ(CellAt(run, 8, 50).text, "─");
    SendKeys(run, "x");
    ASSERT_TRUE(WaitForExit(run, 10));
    Finish(run);
}

TEST(Resize, RepaintsTheScreen) {
    REQUIRE_MOUNTS();
    PtyRun run = StartInPty("exec " + OnDriveFilled(100, 88), 20, 60);
    ASSERT_TRUE(WaitForScreenText(run, "Press a key...", 10));
    size_t before = run.output.size();
    Resize(run, 30, 100);
    ReadFor(run, 0.5);
    std::string after = run.output.substr(before);
    EXPECT_NE(after.find("\x1b[2J"), std::string::npos) << "painted anew";
    EXPECT_EQ(CellAt(run, 14, 61).text, "┘");
    SendKeys(run, "x");
    ASSERT_TRUE(WaitForExit(run, 5));
    Finish(run);
}

struct SignalCase {
    const char* name;
    int signal;
    double delay; // seconds after the box starts: animation, tones, key wait
};

class SignalTest : public ::testing::TestWithParam<SignalCase> {};

TEST_P(SignalTest, GivesTheTerminalBackAndEndsByTheSignal) {
    REQUIRE_MOUNTS();
    const SignalCase& c = GetParam();
    PtyRun run = StartInPty("exec " + OnDriveFilled(100, 97));
    ASSERT_TRUE(WaitForScreenText(run, "┌", 5));
    if (c.delay > 0) ReadFor(run, c.delay);
    EXPECT_FALSE(TerminalEchoes(run)) << "raw mode while the alert runs";
    kill(run.pid, c.signal);
    ASSERT_TRUE(WaitForExit(run, 5));
    EXPECT_TRUE(WIFSIGNALED(run.exitStatus));
    EXPECT_EQ(WTERMSIG(run.exitStatus), c.signal);
    EXPECT_TRUE(TerminalEchoes(run));
    std::string tail = run.output.substr(run.output.size() > 16 ? run.output.size() - 16 : 0);
    EXPECT_NE(tail.find("\x1b[0m\x1b(B\x1b[?25h"), std::string::npos) << "colours reset";
    Finish(run);
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalTest,
                         ::testing::Values(SignalCase{"int_animation", SIGINT, 0},
                                           SignalCase{"term_tones", SIGTERM, 1.0},
                                           SignalCase{"hup_key_wait", SIGHUP, 4.5},
                                           SignalCase{"quit_tones", SIGQUIT, 2.0}),
                         [](const ::testing::TestParamInfo<SignalCase>& p) {
                             return p.param.name;
                         });

TEST(Signals, StopAndContinueGiveTheTerminalBackAndTakeItAgain) {
    REQUIRE_MOUNTS();
    PtyRun run = StartInPty("exec " + OnDriveFilled(100, 88));
    ASSERT_TRUE(WaitForScreenText(run, "Press a key...", 10));
    kill(run.pid, SIGTSTP);
    ReadFor(run, 0.3);
    EXPECT_TRUE(TerminalEchoes(run)) << "restored while stopped";
    size_t before = run.output.size();
    kill(run.pid, SIGCONT);
    ReadFor(run, 0.3);
    EXPECT_FALSE(TerminalEchoes(run)) << "raw again";
    EXPECT_NE(run.output.substr(before).find("\x1b[2J"), std::string::npos) << "repainted";
    SendKeys(run, "x");
    ASSERT_TRUE(WaitForExit(run, 5));
    EXPECT_TRUE(WIFEXITED(run.exitStatus));
    Finish(run);
}

} // namespace

namespace {

struct Redirection {
    const char* name;
    const char* before; // shell words before the program
    const char* after;  // redirections after it
    bool needsKey;      // the key wait reads the terminal
};

class RedirectionTest : public ::testing::TestWithParam<Redirection> {};

// Odd standard input and output: the program still ends with 0 and leaves the
// terminal as it was.
TEST_P(RedirectionTest, EndsWithZeroAndGivesTheTerminalBack) {
    REQUIRE_MOUNTS();
    const Redirection& c = GetParam();
    ScratchDirectory scratch;
    ASSERT_FALSE(scratch.path.empty());
    std::string out = scratch.path + "/out";
    auto withOut = [&out](std::string text) {
        size_t at = text.find("OUT");
        if (at != std::string::npos) text.replace(at, 3, out);
        return text;
    };
    PtyRun run =
        StartInPty(withOut(c.before) + OnDriveFilled(100, 88, withOut(c.after), "echo rc=$?"));
    if (c.needsKey) {
        ReadFor(run, 0.6);
        SendKeys(run, "\x1b[B");
    }
    ASSERT_TRUE(WaitForExit(run, 10)) << run.output;
    EXPECT_TRUE(TerminalEchoes(run));
    bool sawZero = false;
    for (int row = 1; row <= 25; ++row)
        sawZero = sawZero || ScreenRowText(run, row).find("rc=0") != std::string::npos;
    EXPECT_TRUE(sawZero) << run.output;
    std::string written = FileText(out);
    if (std::string(c.after).find(">OUT") != std::string::npos) {
        EXPECT_NE(written.find("\aThis drive is getting full!\n"), std::string::npos) << written;
        EXPECT_NE(written.find("Press a key...\n"), std::string::npos);
        EXPECT_EQ(written.find('\x1b'), std::string::npos) << "plain lines only";
    }
    Finish(run);
}

INSTANTIATE_TEST_SUITE_P(
    Redirections, RedirectionTest,
    ::testing::Values(Redirection{"stdout_file", "", ">OUT", true},
                      Redirection{"stdout_pipe_closed_early", "", "| true", true},
                      Redirection{"stdout_closed", "", ">&-", true},
                      Redirection{"stdin_file", "printf k >OUT; ", "<OUT", false},
                      Redirection{"stdin_null", "", "</dev/null", false},
                      Redirection{"stdin_closed", "", "<&-", false},
                      Redirection{"both_redirected", "", "</dev/null >OUT", false}),
    [](const ::testing::TestParamInfo<Redirection>& p) { return p.param.name; });

} // namespace
