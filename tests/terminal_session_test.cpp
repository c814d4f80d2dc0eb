// How the program treats the user's terminal: the one-line report, the error
// report, odd terminals, signals and resizes.
#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <ostream>
#include <regex>

#include "tests/pty_terminal.h"
#include "tests/volgauge_runs.h"

namespace {

bool ScreenShows(PtyRun& run, const std::string& text) {
    for (int row = 1; row <= run.rows; ++row)
        if (ScreenRowText(run, row).find(text) != std::string::npos) return true;
    return false;
}

bool ExitedZero(const PtyRun& run) {
    return WIFEXITED(run.exitStatus) && WEXITSTATUS(run.exitStatus) == 0;
}

TEST(ReportLine, IsOneLineInBrightWhiteOnBlackAtTheShellsCursor) {
    REQUIRE_MOUNTS();
    PtyRun run = StartInPty("echo BEFORE; " + OnDriveFilled(100, 45, "", "echo AFTER"));
    termios before = TerminalModes(run);
    ASSERT_TRUE(WaitForExit(run, 10));
    EXPECT_TRUE(ExitedZero(run));
    EXPECT_EQ(ScreenRowText(run, 1).substr(0, 6), "BEFORE");
    EXPECT_EQ(ScreenRowText(run, 2).substr(0, 28), "This disk drive is 45% full.");
    EXPECT_EQ(ScreenRowText(run, 3).substr(0, 5), "AFTER");
    for (int column : {1, 19, 28}) {
        EXPECT_EQ(CellAt(run, 2, column).foreground, 15) << column;
        EXPECT_EQ(CellAt(run, 2, column).background, 0) << column;
    }
    // Back in the terminal's own colours before the line break: nothing else
    // on the terminal is touched.
    EXPECT_EQ(CellAt(run, 2, 29).background, -1);
    EXPECT_EQ(CellAt(run, 3, 1).foreground, -1);
    EXPECT_NE(run.output.find("\x1b[97;40mThis disk drive is 45% full.\x1b[0m\r\n"),
              std::string::npos)
        << run.output;
    EXPECT_TRUE(SameModes(TerminalModes(run), before)) << "the report path never goes raw";
    Finish(run);
}

TEST(ReportLine, IsPlainTextWithoutEscapesForADumbTerminalOrAFile) {
    REQUIRE_MOUNTS();
    PtyRun dumb = StartInPty(OnDriveFilled(100, 45), 25, 80, {"TERM=dumb"});
    ASSERT_TRUE(WaitForExit(dumb, 10));
    EXPECT_NE(dumb.output.find("This disk drive is 45% full.\r\n"), std::string::npos);
    EXPECT_EQ(dumb.output.find('\x1b'), std::string::npos) << "no escape sequence at all";
    Finish(dumb);
    PtyRun piped = StartInPty(OnDriveFilled(100, 45, "| od -c"));
    ASSERT_TRUE(WaitForExit(piped, 10));
    EXPECT_EQ(piped.output.find("033"), std::string::npos) << piped.output;
    Finish(piped);
    // NO_COLOR (no-color.org) set and not empty: no colours; empty: ignored.
    PtyRun noColour = StartInPty(OnDriveFilled(100, 45), 25, 80, {"NO_COLOR=1"});
    ASSERT_TRUE(WaitForExit(noColour, 10));
    EXPECT_NE(noColour.output.find("This disk drive is 45% full.\r\n"), std::string::npos);
    EXPECT_EQ(noColour.output.find('\x1b'), std::string::npos) << "no escape sequence at all";
    Finish(noColour);
    PtyRun emptyNoColour = StartInPty(OnDriveFilled(100, 45), 25, 80, {"NO_COLOR="});
    ASSERT_TRUE(WaitForExit(emptyNoColour, 10));
    EXPECT_NE(emptyNoColour.output.find("\x1b[97;40mThis disk drive is 45% full."),
              std::string::npos)
        << emptyNoColour.output;
    Finish(emptyNoColour);
}

TEST(ReportLine, AnEmptyDriveAndAGivenCapacityLargerThanTheDrive) {
    REQUIRE_MOUNTS();
    std::string empty = OutputOfRun(OnDriveFilled(100, 0));
    EXPECT_NE(empty.find("This disk drive is 0% full."), std::string::npos) << empty;
    // 100 blocks with 50 free (204,800 bytes) against 0.16384 MB: free exceeds it.
    std::string negative = OutputOfRun(OnDriveFilled(100, 50, "0.16384"));
    EXPECT_NE(negative.find("This disk drive is-25% full."), std::string::npos) << negative;
}

TEST(ReportLine, HelpAndVersionAreAnsweredWithoutMeasuring) {
    REQUIRE_MOUNTS();
    // On a drive that would show ATTENTION!: no screen of its own, no wait, no tones.
    struct Ask {
        const char* arguments;
        const char* first; // the first line printed
    } asks[] = {{"--help", "Usage: VOLGAUGE [megabytes]"},
                {"/?", "Usage: VOLGAUGE [megabytes]"},
                {"--version", "VOLGAUGE 1.0.0"},
                {"--VERSION", "VOLGAUGE 1.0.0"}};
    for (const Ask& ask : asks) {
        PtyRun run = StartInPty(
            OnDriveFilled(100, 97, std::string("'\''") + ask.arguments + "'\''", "echo rc=$?"));
        termios before = TerminalModes(run);
        ASSERT_TRUE(WaitForExit(run, 2)) << ask.arguments << ": " << run.output;
        EXPECT_EQ(ScreenRowText(run, 1).substr(0, std::string(ask.first).size()), ask.first)
            << ask.arguments;
        EXPECT_TRUE(ScreenShows(run, "rc=0")) << ask.arguments;
        EXPECT_FALSE(ScreenShows(run, "[ATTENTION!]")) << ask.arguments;
        EXPECT_EQ(run.output.find("\x1b[2J"), std::string::npos) << ask.arguments;
        EXPECT_TRUE(SameModes(TerminalModes(run), before)) << ask.arguments;
        Finish(run);
    }
}

TEST(ErrorReport, ShowsTheMessageAndWaitsForAFreshKey) {
    // /proc has no blocks: 0 / 0. A key typed before the program starts is
    // typeahead, not the answer to the message.
    PtyRun run = StartInPty(std::string("sleep 0.3; cd /proc && ") + VOLGAUGE_BINARY +
                            "; echo AFTER; " + reportLeftoverInput);
    SendKeys(run, "k");
    ASSERT_TRUE(WaitForScreenText(run, "Hit any key to return to system", 10)) << run.output;
    // The typed key was echoed before the program started, at the shell's
    // cursor, where the message then begins.
    EXPECT_EQ(ScreenRowText(run, 1).substr(0, 59),
              "kOverflow in line 0 of module VOLGAUGE at address 0000:0030");
    EXPECT_EQ(ScreenRowText(run, 2).substr(0, 5), "     ");
    EXPECT_EQ(ScreenRowText(run, 3).substr(0, 31), "Hit any key to return to system");
    EXPECT_TRUE(WaitForCursor(run, 4, 1, 1.0)) << "the message ends with a line break";
    EXPECT_FALSE(WaitForExit(run, 0.5)) << "typeahead does not end the wait";
    SendKeys(run, "j");
    ASSERT_TRUE(WaitForScreenText(run, ">END", 10));
    EXPECT_NE(ScreenRowText(run, 4).find("AFTER"), std::string::npos) << ScreenRowText(run, 4);
    EXPECT_NE(ScreenRowText(run, 5).find("LEFT<>END"), std::string::npos) << ScreenRowText(run, 5);
    ASSERT_TRUE(WaitForExit(run, 5));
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

void PrintTo(const OddTerminal& c, std::ostream* out) {
    *out << c.name;
}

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

// A terminal that gives no width (a serial line's may say 0 columns) is
// taken for the 80 columns of the screen.
TEST(OddTerminals, ATerminalOfNoWidthIsTakenForEightyColumns) {
    REQUIRE_MOUNTS();
    PtyRun run = StartInPty("stty rows 25 cols 0 && " + OnDriveFilled(100, 88));
    ASSERT_TRUE(WaitForScreenText(run, "Press a key...", 10)) << run.output;
    EXPECT_EQ(CellAt(run, 8, 18).text, "┌");
    EXPECT_EQ(CellAt(run, 8, 61).text, "┐");
    SendKeys(run, "x");
    ASSERT_TRUE(WaitForExit(run, 5));
    Finish(run);
}

TEST(OddTerminals, ASmallTerminalShowsWhatFits) {
    REQUIRE_MOUNTS();
    PtyRun run = StartInPty(OnDriveFilled(100, 88), 12, 50);
    ASSERT_TRUE(WaitForScreenText(run, "Press a key...", 10));
    // The window onto the screen holds the whole box, centred, with a row
    // below it for the prompt.
    EXPECT_EQ(CellAt(run, 3, 4).text, "┌");
    EXPECT_EQ(CellAt(run, 3, 47).text, "┐");
    EXPECT_EQ(CellAt(run, 9, 47).text, "┘");
    EXPECT_EQ(CellsText(run, 8, 18, 14), "Press a key...");
    SendKeys(run, "x");
    ASSERT_TRUE(WaitForExit(run, 10));
    Finish(run);
}

// A resize repaints, also with too few descriptors for the wake channel
// (RLIMIT_NOFILE at 5): the signal then ends the wait by interrupting it.
TEST(Resize, RepaintsTheScreen) {
    REQUIRE_MOUNTS();
    for (const char* launcher : {"", "prlimit --nofile=5 "}) {
        PtyRun run = StartInPty("exec " + OnDriveFilled(100, 88, "", "", launcher), 20, 60);
        ASSERT_TRUE(WaitForScreenText(run, "Press a key...", 10)) << launcher;
        size_t before = run.output.size();
        Resize(run, 30, 100);
        ASSERT_TRUE(WaitForOutput(run, "\x1b[2J", before, 5)) << launcher << "painted anew";
        ASSERT_TRUE(WaitForScreenText(run, "Press a key...", 5)) << launcher;
        EXPECT_EQ(CellAt(run, 14, 61).text, "┘") << launcher;
        SendKeys(run, "x");
        ASSERT_TRUE(WaitForExit(run, 5)) << launcher;
        Finish(run);
    }
}

// The row below the last one with anything on it: where the shell goes on.
int RowBelowDrawing(PtyRun& run) {
    int last = 0;
    for (int row = 1; row <= run.rows; ++row)
        if (ScreenRowText(run, row).find_first_not_of(' ') != std::string::npos) last = row;
    return last + 1;
}

double Seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

struct SignalCase {
    const char* name;
    int signal;
    const char* phase; // the screen text that shows the run has reached its phase
    int usedBlocks;    // of 100: ATTENTION!'s tones where the phase needs them, else NOTICE!
};

void PrintTo(const SignalCase& c, std::ostream* out) {
    *out << c.name;
}

class SignalTest : public ::testing::TestWithParam<SignalCase> {};

// Every signal whose default ends the process gives the terminal back first:
// its modes as they were, the terminal's own colours and character set, the
// cursor shown and below the box; then the process ends by that signal.
TEST_P(SignalTest, GivesTheTerminalBackAndEndsByTheSignal) {
    REQUIRE_MOUNTS();
    const SignalCase& c = GetParam();
    PtyRun run = StartInPty("exec " + OnDriveFilled(100, c.usedBlocks), 25, 80,
                            {"LANG=C", "LC_ALL=", "LC_CTYPE="});
    termios before = TerminalModes(run);
    ASSERT_TRUE(WaitForScreenText(run, c.phase, 10));
    EXPECT_FALSE(TerminalEchoes(run)) << "raw mode while the alert runs";
    kill(run.pid, c.signal);
    double sent = Seconds();
    ASSERT_TRUE(WaitForExit(run, 5));
    EXPECT_LT(Seconds() - sent, 1.0);
    EXPECT_TRUE(WIFSIGNALED(run.exitStatus));
    EXPECT_EQ(WTERMSIG(run.exitStatus), c.signal);
    EXPECT_TRUE(SameModes(TerminalModes(run), before));
    std::string tail = run.output.substr(run.output.size() > 24 ? run.output.size() - 24 : 0);
    EXPECT_NE(tail.find("\x1b[0m\x1b[?25h"), std::string::npos) << "colours reset";
    // Without UTF-8 the frame was drawn in DEC's line-drawing set: ASCII again.
    EXPECT_NE(tail.find("\x1b(B"), std::string::npos) << "the ASCII set";
    // Nothing that some terminals draw as a glyph (Konsole draws CAN as a box).
    EXPECT_EQ(run.output.find('\x18'), std::string::npos);
    int row, column;
    CursorAt(run, row, column);
    EXPECT_EQ(row, RowBelowDrawing(run)) << "the shell's next output goes below the box";
    EXPECT_EQ(column, 1);
    Finish(run);
}

constexpr const char* animation = "─";                                // the frame has begun to grow
constexpr const char* tones = "be done now to free some disk space."; // ATTENTION!'s text
constexpr const char* keyWait = "Press a key...";

INSTANTIATE_TEST_SUITE_P(Signals, SignalTest,
                         ::testing::Values(SignalCase{"int_animation", SIGINT, animation, 88},
                                           SignalCase{"term_tones", SIGTERM, tones, 97},
                                           SignalCase{"hup_key_wait", SIGHUP, keyWait, 88},
                                           SignalCase{"quit_tones", SIGQUIT, tones, 97},
                                           SignalCase{"usr1_key_wait", SIGUSR1, keyWait, 88},
                                           SignalCase{"usr2_tones", SIGUSR2, tones, 97},
                                           SignalCase{"alrm_key_wait", SIGALRM, keyWait, 88},
                                           SignalCase{"vtalrm_key_wait", SIGVTALRM, keyWait, 88},
                                           SignalCase{"prof_key_wait", SIGPROF, keyWait, 88},
                                           SignalCase{"xcpu_key_wait", SIGXCPU, keyWait, 88},
                                           SignalCase{"xfsz_key_wait", SIGXFSZ, keyWait, 88},
                                           SignalCase{"segv_key_wait", SIGSEGV, keyWait, 88},
                                           SignalCase{"bus_tones", SIGBUS, tones, 97},
                                           SignalCase{"fpe_key_wait", SIGFPE, keyWait, 88},
                                           SignalCase{"ill_key_wait", SIGILL, keyWait, 88},
                                           SignalCase{"abrt_animation", SIGABRT, animation, 88},
                                           SignalCase{"trap_key_wait", SIGTRAP, keyWait, 88},
                                           SignalCase{"sys_key_wait", SIGSYS, keyWait, 88}),
                         [](const ::testing::TestParamInfo<SignalCase>& p) {
                             return p.param.name;
                         });

// A launcher that runs the program in a process group of its own, in the
// terminal's foreground, while the shell that started it waits in another
// group of the same session: as a job-control shell runs a command, so Ctrl-Z
// can stop it. It writes the program's pid to `pidFile`.
std::string ForegroundJobLauncher(const std::string& dir, const std::string& pidFile) {
    std::string script = dir + "/job.pl";
    std::ofstream(script) << "use POSIX;\n"
                             "$SIG{TTOU} = 'IGNORE';\n"
                             "setpgid(0, 0);\n"
                             "open(my $t, '+<', '/dev/tty') or die;\n"
                             "tcsetpgrp(fileno($t), getpgrp()) or die;\n"
                             "$SIG{TTOU} = 'DEFAULT';\n"
                             "open(my $p, '>', '"
                          << pidFile
                          << "') or die;\n"
                             "print $p $$;\n"
                             "close $p;\n"
                             "exec @ARGV;\n";
    return "perl " + script + " ";
}

pid_t ReadPid(const std::string& path, PtyRun& run) {
    for (int i = 0; i < 500; ++i) {
        std::string text = FileText(path);
        if (!text.empty()) return static_cast<pid_t>(std::stol(text));
        ReadFor(run, 0.01);
    }
    return -1;
}

// The state letter of /proc/PID/stat ('T' stopped, 'Z' ended but not yet
// reaped), or 0 for a process that is gone.
char ProcessState(pid_t pid) {
    std::string stat = ProcFile(pid, "stat");
    size_t paren = stat.rfind(')');
    return paren != std::string::npos && paren + 2 < stat.size() ? stat[paren + 2] : 0;
}

bool ProcessStopped(pid_t pid) {
    return ProcessState(pid) == 'T';
}

TEST(Signals, StopAndContinueGiveTheTerminalBackAndTakeItAgain) {
    REQUIRE_MOUNTS();
    ScratchDirectory scratch;
    std::string pidFile = scratch.path + "/pid";
    PtyRun run = StartInPty(
        OnDriveFilled(100, 88, "", "echo rc=$?", ForegroundJobLauncher(scratch.path, pidFile)));
    termios before = TerminalModes(run);
    ASSERT_TRUE(WaitForScreenText(run, "Press a key...", 10)) << run.output;
    pid_t program = ReadPid(pidFile, run);
    ASSERT_GT(program, 0);
    // Twice: the second stop is handled as the first was.
    for (int stop = 1; stop <= 2; ++stop) {
        kill(program, SIGTSTP);
        for (int i = 0; i < 200 && !ProcessStopped(program); ++i) ReadFor(run, 0.01);
        ASSERT_TRUE(ProcessStopped(program)) << "stopped, time " << stop;
        EXPECT_TRUE(SameModes(TerminalModes(run), before)) << "restored while stopped " << stop;
        size_t painted = run.output.size();
        kill(program, SIGCONT);
        EXPECT_TRUE(WaitForOutput(run, "\x1b[2J", painted, 5)) << "repainted " << stop;
        ASSERT_TRUE(WaitForScreenText(run, "Press a key...", 5));
        EXPECT_FALSE(TerminalEchoes(run)) << "raw again " << stop;
    }
    SendKeys(run, "x");
    ASSERT_TRUE(WaitForScreenText(run, "rc=0", 5)) << run.output;
    EXPECT_TRUE(SameModes(TerminalModes(run), before));
    Finish(run);
}

// Ctrl-Z, `bg` and `fg` while the tones play: bash's `fg` sends no SIGCONT
// to a job that is already running, yet the program takes the terminal back
// (its modes, a repaint) as soon as it is the foreground again, and a key
// then ends the wait.
// Stopped while the tones play, or in the wait for the key after them.
TEST(Signals, BackgroundThenForegroundTakesTheTerminalBack) {
    REQUIRE_MOUNTS();
    for (const char* phase : {"[ATTENTION!]", "Press a key..."}) {
        PtyRun run = StartInPty(ProgramOnDriveFilled("bash --norc --noprofile -i", 100, 97, "", ""),
                                25, 80, {"PS1=$ "});
        ASSERT_TRUE(WaitForScreenText(run, "$", 5)) << run.output;
        SendKeys(run, std::string(VOLGAUGE_BINARY) + "\r");
        ASSERT_TRUE(WaitForScreenText(run, phase, 10)) << run.output;
        // Ctrl-Z is a key during the alert: the stop comes as the shell's would.
        pid_t program = FindProgram(run, "/volgauge", 2);
        ASSERT_GT(program, 0);
        kill(program, SIGTSTP);
        ASSERT_TRUE(WaitForScreenText(run, "Stopped", 5)) << run.output;
        SendKeys(run, "bg\r");
        ReadFor(run, 0.3);
        SendKeys(run, "fg\r");
        ReadFor(run, 0.3);
        EXPECT_FALSE(TerminalEchoes(run))
            << phase << ": raw again within a tick of being the foreground";
        ASSERT_TRUE(WaitForScreenText(run, "Press a key...", 10));
        SendKeys(run, "x");
        ReadFor(run, 0.5);
        SendKeys(run, "echo rc=$?\r");
        EXPECT_TRUE(WaitForScreenText(run, "rc=0", 5)) << phase << ": a key ended the wait";
        Finish(run);
    }
}

TEST(Signals, InTheBackgroundTheAlertIsPlainLinesAndNeverStopsOnTheTerminal) {
    REQUIRE_MOUNTS();
    // `volgauge &` from a job-control shell: the job's process group is not
    // the terminal's foreground, so the terminal is not the program's to take.
    PtyRun run = StartInPty("set -m; " + OnDriveFilled(100, 88) + " & wait $!; echo rc=$?");
    termios before = TerminalModes(run);
    ASSERT_TRUE(WaitForScreenText(run, "rc=", 10)) << run.output;
    EXPECT_TRUE(ScreenShows(run, "rc=0")) << run.output;
    EXPECT_TRUE(ScreenShows(run, "Press a key...")) << run.output;
    EXPECT_EQ(run.output.find("\x1b[2J"), std::string::npos) << "no screen of its own";
    EXPECT_TRUE(SameModes(TerminalModes(run), before));
    Finish(run);
}

bool ProcessGone(pid_t pid) {
    char state = ProcessState(pid);
    return state == 0 || state == 'Z';
}

// bash's `kill %1` on a stopped job sends the signal and then
// SIGCONT. The shell took the terminal back when the job stopped, so the
// program, now in the background, ends by the signal without touching the
// terminal (which would stop it again, for good, with SIGTTOU).
TEST(Signals, AStoppedJobKilledFromTheShellEnds) {
    REQUIRE_MOUNTS();
    ScratchDirectory scratch;
    std::string pidFile = scratch.path + "/pid";
    std::string launcher = scratch.path + "/launch.sh";
    std::ofstream(launcher) << "echo $$ >" << pidFile << "\nexec \"$@\"\n";
    // bash continues the job itself after TERM and HUP; after INT it is told to.
    for (const char* command : {"kill %1", "kill -HUP %1", "kill -INT %1; kill -CONT %1"}) {
        unlink(pidFile.c_str());
        PtyRun run = StartInPty("exec bash --norc --noprofile -i", 25, 80, {"PS1=$ "});
        ASSERT_TRUE(WaitForScreenText(run, "$ ", 10)) << run.output;
        termios shell = TerminalModes(run); // as readline has it at the prompt
        SendKeys(run, OnDriveFilled(100, 97, "", "", "sh " + launcher + " ") + "\r");
        ASSERT_TRUE(WaitForScreenText(run, "ATTENTION!", 10)) << run.output;
        pid_t program = ReadPid(pidFile, run);
        ASSERT_GT(program, 0);
        // The job's stop, as the suspend key sends it (while the alert runs
        // Ctrl-Z is a key of its own).
        kill(-getpgid(program), SIGTSTP);
        for (int i = 0; i < 200 && !ProcessStopped(program); ++i) ReadFor(run, 0.01);
        ASSERT_TRUE(ProcessStopped(program)) << command;
        ASSERT_TRUE(WaitForScreenText(run, "Stopped", 5)) << run.output;
        size_t stopped = run.output.size();
        SendKeys(run, std::string(command) + "\r");
        for (int i = 0; i < 200 && !ProcessGone(program); ++i) ReadFor(run, 0.01);
        EXPECT_TRUE(ProcessGone(program))
            << command << ": still " << (ProcessStopped(program) ? "stopped" : "running");
        ReadFor(run, 0.1);
        EXPECT_EQ(run.output.find("\x1b[0m\x1b[?25h", stopped), std::string::npos)
            << command << ": the program wrote to the shell's terminal from the background";
        EXPECT_TRUE(SameModes(TerminalModes(run), shell)) << command;
        SendKeys(run, "exit\r");
        WaitForExit(run, 5);
        Finish(run);
        if (!ProcessGone(program)) kill(program, SIGKILL);
    }
}

TEST(Signals, WhereTheStopCannotHappenTheTerminalIsKept) {
    REQUIRE_MOUNTS();
    // Started with exec, the program's process group is orphaned: the kernel
    // discards a stop, and no continue would come.
    PtyRun run = StartInPty("exec " + OnDriveFilled(100, 88));
    termios before = TerminalModes(run);
    ASSERT_TRUE(WaitForScreenText(run, "Press a key...", 10));
    kill(run.pid, SIGTSTP);
    ReadFor(run, 0.3);
    EXPECT_FALSE(ProcessStopped(run.pid));
    EXPECT_FALSE(TerminalEchoes(run)) << "still raw: the key wait goes on";
    SendKeys(run, "x");
    ASSERT_TRUE(WaitForExit(run, 5));
    EXPECT_TRUE(ExitedZero(run));
    EXPECT_TRUE(SameModes(TerminalModes(run), before));
    Finish(run);
}

TEST(Signals, ASignalIgnoredAtTheStartStaysIgnored) {
    REQUIRE_MOUNTS();
    // As under nohup, or for SIGINT and SIGQUIT in a script's background job.
    PtyRun run = StartInPty("trap '' HUP INT QUIT; exec " + OnDriveFilled(100, 88));
    ASSERT_TRUE(WaitForScreenText(run, "Press a key...", 10));
    for (int signal : {SIGHUP, SIGINT, SIGQUIT}) kill(run.pid, signal);
    EXPECT_FALSE(WaitForExit(run, 0.3));
    SendKeys(run, "x");
    ASSERT_TRUE(WaitForExit(run, 5));
    EXPECT_TRUE(ExitedZero(run));
    Finish(run);
}

// A terminal that stops taking output (Ctrl-S upstream, a terminal program
// that stops reading) cannot hold a signal up: the program still ends within
// a second, with its modes put back.
struct StalledCase {
    const char* name;
    const char* phase; // where output stops: before anything is drawn, or at the key wait
};

void PrintTo(const StalledCase& c, std::ostream* out) {
    *out << c.name;
}

class StalledTerminalTest : public ::testing::TestWithParam<StalledCase> {};

TEST_P(StalledTerminalTest, ASignalStillEndsTheProgramWithinASecond) {
    REQUIRE_MOUNTS();
    const StalledCase& c = GetParam();
    PtyRun run = StartInPty("sleep 0.2; exec " + OnDriveFilled(100, 88));
    termios before = TerminalModes(run);
    if (c.phase) {
        ASSERT_TRUE(WaitForScreenText(run, c.phase, 10));
    }
    StopTerminalOutput(run, true);
    ASSERT_TRUE(WaitForProgram(run, "/volgauge", 5));
    // Blocked in its first write, or in its key wait.
    ASSERT_TRUE(WaitForSystemCall(run, run.pid, {SYS_write, SYS_ppoll}, 5));
    size_t stalledAt = run.output.size();
    kill(run.pid, SIGTERM);
    double sent = Seconds();
    bool ended = WaitForExit(run, 3);
    double took = Seconds() - sent;
    // The suspension is put back as the user left it: what is written to the
    // terminal now comes only once its output is resumed.
    int slave = open(ptsname(run.master), O_WRONLY | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(slave, 0);
    (void)!write(slave, "@@", 2);
    close(slave);
    ReadFor(run, 0.3);
    EXPECT_EQ(run.output.find("@@"), std::string::npos) << "output left resumed by the program";
    StopTerminalOutput(run, false);
    ASSERT_TRUE(ended);
    EXPECT_LT(took, 1.0);
    EXPECT_TRUE(WIFSIGNALED(run.exitStatus));
    EXPECT_TRUE(SameModes(TerminalModes(run), before));
    // What the program had not handed to the terminal was dropped; what the
    // terminal already held (at most the last update's few bytes, written as
    // the output stopped) comes first, then the reset of its colours and the
    // cursor's placement, last: the box's pen (blinking yellow) is not left on
    // for the shell.
    ReadFor(run, 0.3);
    std::string after = run.output.substr(stalledAt);
    static const std::regex resetLast("\x1b\\[0m\x1b\\[\\?25h\x1b\\[[0-9]+H$");
    EXPECT_TRUE(std::regex_search(after, resetLast)) << after.substr(0, 200);
    EXPECT_LT(after.size(), 64u) << "only the reset and what the terminal held";
    Finish(run);
}

INSTANTIATE_TEST_SUITE_P(Stalled, StalledTerminalTest,
                         ::testing::Values(StalledCase{"before_the_alert", nullptr},
                                           StalledCase{"at_the_key_wait", "Press a key..."}),
                         [](const ::testing::TestParamInfo<StalledCase>& p) {
                             return p.param.name;
                         });

// Output stopped at the key wait, then repaints that the stopped terminal
// cannot take: more than it holds.
void StallWithRepaints(PtyRun& run) {
    StopTerminalOutput(run, true);
    for (int resize = 0; resize < 8; ++resize) {
        Resize(run, resize % 2 ? 25 : 26, 80);
        usleep(50'000);
    }
}

// A key while the terminal takes no output: the keyboard is the user's again
// at once (Ctrl-C a signal, typing for the shell), while the end still waits
// to deliver the final placement and reset once the terminal reads again.
TEST(StalledTerminal, AKeyGivesTheKeyboardBackAtOnceAndTheResetFollowsLater) {
    REQUIRE_MOUNTS();
    PtyRun run = StartInPty("sleep 0.2; exec " + OnDriveFilled(100, 88));
    termios before = TerminalModes(run);
    ASSERT_TRUE(WaitForScreenText(run, "Press a key...", 10));
    StallWithRepaints(run);
    ASSERT_FALSE(WaitForExit(run, 0.2));
    size_t stalledAt = run.output.size();
    SendKeys(run, "x");
    usleep(100'000);
    EXPECT_TRUE(SameModes(TerminalModes(run), before)) << "the keyboard's modes back within 0.1 s";
    EXPECT_FALSE(WaitForExit(run, 0.5)) << "the end waits for the terminal";
    StopTerminalOutput(run, false);
    ASSERT_TRUE(WaitForExit(run, 5));
    EXPECT_TRUE(ExitedZero(run));
    std::string after = run.output.substr(stalledAt);
    // The last placement (CR LF to row 15, after the output processing's CR),
    // then the reset.
    EXPECT_EQ(after.substr(after.size() - 13), "\r\r\n\x1b[0m\x1b[?25h")
        << after.substr(after.size() - 60);
    int row, column;
    CursorAt(run, row, column);
    EXPECT_EQ(row, 15);
    EXPECT_EQ(column, 1);
    Finish(run);
}

// Another program's output to the same terminal is not the program's to
// drop: a signal's way out keeps all of it.
TEST(StalledTerminal, ASignalDropsNothingAnotherProgramWrote) {
    REQUIRE_MOUNTS();
    // The other program writes 19,000 bytes while nobody reads the terminal.
    // (The shell stays, so the terminal outlives the program.)
    PtyRun run = StartInPty("(sleep 1; head -c 19000 /dev/zero | tr '\\0' o) & " +
                            OnDriveFilled(100, 88, "", "true") + "; wait");
    ASSERT_TRUE(WaitForScreenText(run, "Press a key...", 10));
    usleep(1'500'000); // not reading: the other program fills the terminal
    pid_t program = FindProgram(run, "/volgauge", 1);
    ASSERT_GT(program, 0);
    kill(program, SIGTERM);
    ASSERT_TRUE(WaitForExit(run, 5)) << "the program and the other one ended";
    size_t others = std::count(run.output.begin(), run.output.end(), 'o');
    // The program's own texts hold a few o's of their own.
    size_t own = 0;
    for (const char* text : {"This drive is getting full!", "Currently there is more than",
                             "85% of it in use. This would be",
                             "A good time to archive some things.", "[NOTICE!]", "Press a key..."})
        own += std::count(text, text + std::strlen(text), 'o');
    EXPECT_EQ(others, 19000u + own);
    Finish(run);
}

// With no descriptor to spare (RLIMIT_NOFILE at 6) the output still never
// blocks: a stalled terminal with resizes does not hold the key wait, and a
// signal still gets the reset through.
TEST(StalledTerminal, WithFewDescriptorsNothingHangs) {
    REQUIRE_MOUNTS();
    for (bool bySignal : {false, true}) {
        PtyRun run =
            StartInPty("sleep 0.2; exec " + OnDriveFilled(100, 88, "", "", "prlimit --nofile=6 "));
        termios before = TerminalModes(run);
        ASSERT_TRUE(WaitForScreenText(run, "Press a key...", 10));
        StallWithRepaints(run);
        size_t stalledAt = run.output.size();
        if (bySignal) {
            kill(run.pid, SIGTERM);
            EXPECT_TRUE(WaitForExit(run, 2)) << "ended within the signal's budget";
        } else {
            SendKeys(run, "x");
            usleep(200'000);
            EXPECT_TRUE(SameModes(TerminalModes(run), before)) << "the key was read";
        }
        StopTerminalOutput(run, false);
        ASSERT_TRUE(WaitForExit(run, 5));
        ReadFor(run, 0.3);
        std::string after = run.output.substr(stalledAt);
        EXPECT_NE(after.find("\x1b[0m\x1b[?25h"), std::string::npos)
            << (bySignal ? "signal" : "key");
        EXPECT_TRUE(SameModes(TerminalModes(run), before));
        Finish(run);
    }
}

TEST(StalledTerminal, RepaintsThatWaitedAreReplacedByTheNewestOne) {
    REQUIRE_MOUNTS();
    // Four resizes while the terminal takes no output: once it takes output
    // again it gets one paint of the screen, not four.
    PtyRun run = StartInPty("exec " + OnDriveFilled(100, 88));
    ASSERT_TRUE(WaitForScreenText(run, "Press a key...", 10));
    StopTerminalOutput(run, true);
    for (int resize = 0; resize < 4; ++resize) {
        Resize(run, resize % 2 ? 25 : 26, 80);
        usleep(100'000);
    }
    size_t before = run.output.size();
    StopTerminalOutput(run, false);
    ReadFor(run, 0.5);
    size_t after = run.output.size() - before;
    EXPECT_GT(after, 2000u) << "painted anew";
    EXPECT_LT(after, 4000u) << "one paint of some 2,300 bytes";
    EXPECT_EQ(CellsText(run, 12, 23, 35), "A good time to archive some things.");
    SendKeys(run, "x");
    ASSERT_TRUE(WaitForExit(run, 5));
    Finish(run);
}

TEST(StalledTerminal, ANonBlockingTerminalStillGetsTheWholeAlert) {
    REQUIRE_MOUNTS();
    // An earlier program left the terminal's description non-blocking; the
    // terminal then pauses, so writes meet EAGAIN.
    PtyRun run = StartInPty(
        "perl -MFcntl -e 'fcntl(STDOUT, F_SETFL, fcntl(STDOUT, F_GETFL, 0) | O_NONBLOCK)'; "
        "sleep 0.2; " +
        OnDriveFilled(100, 88, "", "echo rc=$?"));
    StopTerminalOutput(run, true);
    pid_t program = FindProgram(run, "/volgauge", 5);
    ASSERT_GT(program, 0);
    // Its write met EAGAIN: it waits for the terminal to take more.
    EXPECT_TRUE(WaitForSystemCall(run, program, {SYS_poll, SYS_ppoll}, 5));
    StopTerminalOutput(run, false);
    ASSERT_TRUE(WaitForScreenText(run, "Press a key...", 10)) << run.output;
    EXPECT_EQ(CellAt(run, 8, 18).text, "┌");
    EXPECT_EQ(CellsText(run, 12, 23, 35), "A good time to archive some things.");
    SendKeys(run, "x");
    ASSERT_TRUE(WaitForScreenText(run, "rc=0", 5)) << run.output;
    Finish(run);
}

} // namespace

namespace {

struct Redirection {
    const char* name;
    const char* before; // shell words before the program
    const char* after;  // redirections after it
    bool waitsForKey;   // the screen is a terminal with a keyboard: the alert waits
};

void PrintTo(const Redirection& c, std::ostream* out) {
    *out << c.name;
}

class RedirectionTest : public ::testing::TestWithParam<Redirection> {};

// Odd standard input and output. The keyboard is the terminal whatever
// standard input is; where output is not the terminal nobody would see the
// prompt, so nothing waits and the terminal's modes are never touched. The
// program ends with 0 and leaves the terminal as it was.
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
    termios before = TerminalModes(run);
    if (c.waitsForKey) {
        ASSERT_TRUE(WaitForScreenText(run, "Press a key...", 10)) << run.output;
        EXPECT_FALSE(TerminalEchoes(run));
        EXPECT_FALSE(WaitForExit(run, 0.2)) << "it waits for the terminal's key";
        SendKeys(run, "\x1b[B");
    }
    ASSERT_TRUE(WaitForExit(run, 10)) << run.output;
    EXPECT_TRUE(SameModes(TerminalModes(run), before));
    EXPECT_TRUE(ScreenShows(run, "rc=0")) << run.output;
    std::string written = FileText(out);
    if (std::string(c.after).find(">OUT") != std::string::npos) {
        EXPECT_NE(written.find("\aThis drive is getting full!\n"), std::string::npos) << written;
        EXPECT_NE(written.find("Press a key...\n\n"), std::string::npos) << written;
        EXPECT_EQ(written.find('\x1b'), std::string::npos) << "plain lines only";
    }
    Finish(run);
}

INSTANTIATE_TEST_SUITE_P(
    Redirections, RedirectionTest,
    ::testing::Values(Redirection{"stdout_file", "", ">OUT", false},
                      Redirection{"stdout_pipe_closed_early", "", "| true", false},
                      Redirection{"stdout_closed", "", ">&-", false},
                      Redirection{"stdout_full", "", ">/dev/full", false},
                      Redirection{"stdin_file", "printf k >OUT; ", "<OUT", true},
                      Redirection{"stdin_null", "", "</dev/null", true},
                      Redirection{"stdin_closed", "", "<&-", true},
                      Redirection{"both_redirected", "", "</dev/null >OUT", false}),
    [](const ::testing::TestParamInfo<Redirection>& p) { return p.param.name; });

// The program's own status, with its output a pipe whose reader has already
// gone (`volgauge | true`, where true is done first): the write fails, and
// the program still ends with 0 rather than by SIGPIPE.
TEST(Redirections, APipeWhoseReaderHasGoneStillEndsWithZero) {
    REQUIRE_MOUNTS();
    ScratchDirectory scratch;
    ASSERT_FALSE(scratch.path.empty());
    std::string launcher = scratch.path + "/closed_pipe.sh";
    std::ofstream(launcher) << "{ sleep 0.2; \"$@\"; echo \"rc=$?\" >&2; } | true\n";
    PtyRun run = StartInPty(OnDriveFilled(100, 45, "", "", "sh " + launcher + " "));
    ASSERT_TRUE(WaitForExit(run, 10));
    EXPECT_NE(run.output.find("rc=0"), std::string::npos) << run.output;
    Finish(run);
}

TEST(CallersInput, IsNeverRead) {
    REQUIRE_MOUNTS();
    // As from ~/.profile in `printf 'hello\n' | bash -l -c cat`: the next
    // program gets all of its input.
    PtyRun run = StartInPty("printf 'hello\\n' | " + OnDriveFilled(100, 88, "", "cat"));
    ASSERT_TRUE(WaitForScreenText(run, "Press a key...", 10));
    SendKeys(run, "x");
    ASSERT_TRUE(WaitForExit(run, 10));
    EXPECT_NE(ScreenRowText(run, 15).find("hello"), std::string::npos) << ScreenRowText(run, 15);
    Finish(run);
}

TEST(CallersInput, WithoutATerminalTheAlertGoesOnAtOnce) {
    REQUIRE_MOUNTS();
    // No controlling terminal (cron, a service): plain lines, no wait, modes untouched.
    ScratchDirectory scratch;
    std::string out = scratch.path + "/out";
    PtyRun run = StartInPty(
        "setsid " + OnDriveFilled(100, 91, "</dev/null >" + out + " 2>&1", "echo rc=$? >>" + out));
    termios before = TerminalModes(run);
    ASSERT_TRUE(WaitForExit(run, 10));
    std::string written = FileText(out);
    EXPECT_NE(written.find("Press a key...\n\nrc=0\n"), std::string::npos) << written;
    EXPECT_TRUE(SameModes(TerminalModes(run), before));
    Finish(run);
}

TEST(CallersInput, APagerGetsTheTerminalAsItWas) {
    REQUIRE_MOUNTS();
    // less saves the modes it finds and puts them back when it quits.
    PtyRun run = StartInPty(OnDriveFilled(100, 88, "| less -X", "echo rc=$?"));
    termios before = TerminalModes(run);
    ASSERT_TRUE(WaitForScreenText(run, "Press a key...", 10)) << run.output;
    SendKeys(run, "q");
    ASSERT_TRUE(WaitForScreenText(run, "rc=0", 10)) << run.output;
    ASSERT_TRUE(WaitForExit(run, 5));
    EXPECT_TRUE(SameModes(TerminalModes(run), before));
    Finish(run);
}

} // namespace
