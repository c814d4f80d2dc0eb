// Runs build/volgauge (or any command) under a pseudo-terminal and feeds what it
// writes into libvterm, a real terminal emulator, so tests see the screen a
// user would: characters, colours, blink and the cursor.
#pragma once
#include <sys/types.h>
#include <termios.h>

#include <string>
#include <vector>

struct ScreenCell {
    std::string text; // UTF-8
    int foreground;   // ANSI index 0-15, or -1 for the terminal's default
    int background;
    bool blink;
};

struct PtyRun {
    pid_t pid = -1;
    int master = -1;
    void* vterm = nullptr;
    int rows = 25, columns = 80;
    std::string output;  // every byte the program wrote
    int exitStatus = -1; // waitpid status once it has ended
};

// Starts `/bin/sh -c command` in a pseudo-terminal of the given size.
// `environment` entries ("NAME=value") are added to a minimal environment.
PtyRun StartInPty(const std::string& command, int rows = 25, int columns = 80,
                  const std::vector<std::string>& environment = {});
// Reads output for up to `seconds`, or until `until` appears in the screen text.
bool WaitForScreenText(PtyRun& run, const std::string& until, double seconds);
// Reads for `seconds` at no more than `bytesPerSecond`, as a slow link would
// (9,600 baud is about 1,000 bytes a second).
void ReadSlowly(PtyRun& run, double seconds, int bytesPerSecond);
// Reads whatever comes for `seconds`.
void ReadFor(PtyRun& run, double seconds);
// Reads until the program ends (or `seconds` pass). True if it ended.
bool WaitForExit(PtyRun& run, double seconds);
void SendKeys(PtyRun& run, const std::string& bytes);
void Resize(PtyRun& run, int rows, int columns);
std::string ScreenRowText(PtyRun& run, int row); // 1-based
// `count` cells of a row from `column` on, as UTF-8.
std::string CellsText(PtyRun& run, int row, int column, int count);
ScreenCell CellAt(PtyRun& run, int row, int column);
void CursorAt(PtyRun& run, int& row, int& column);
// Reads output until the cursor is at row, column (or `seconds` pass): the
// cursor's placement may come in a write after the cells. True if it came.
bool WaitForCursor(PtyRun& run, int row, int column, double seconds);
// The mode the terminal's line discipline is in now (ECHO / ICANON set?).
bool TerminalEchoes(PtyRun& run);
// All of the terminal's modes now, and whether two sets are the same.
termios TerminalModes(PtyRun& run);
bool SameModes(const termios& a, const termios& b);
// Stops (or restarts) the output of the program's side, as Ctrl-S would.
void StopTerminalOutput(PtyRun& run, bool stopped);
// Waits until the process runs `program` (its executable's path ends so).
bool WaitForProgram(PtyRun& run, const std::string& program, double seconds);
// Reads output until `bytes` appear in what came after `from` bytes.
bool WaitForOutput(PtyRun& run, const std::string& bytes, size_t from, double seconds);
// The process among the run's that runs `program`, waiting for it; -1 if none.
pid_t FindProgram(PtyRun& run, const std::string& program, double seconds);
// The text of /proc/PID/NAME, or "" where the process is gone.
std::string ProcFile(pid_t pid, const char* name);
// How many bytes the process has written so far (its /proc io count).
long BytesWritten(pid_t pid);
// Waits (reading output meanwhile) until the process is blocked in one of the
// system calls with these numbers.
bool WaitForSystemCall(PtyRun& run, pid_t pid, const std::vector<long>& numbers, double seconds);
void Finish(PtyRun& run); // kills if needed, frees
// Why this process cannot mount file systems in a mount namespace of its own,
// or "" when it can.
std::string WhyNoTmpfsMounts();
