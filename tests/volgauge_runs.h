// Running the program as a user does: on a drive filled to a chosen level.
#pragma once
#include <string>

#include "tests/pty_terminal.h"

// A shell command that runs build/volgauge with `arguments` in a fresh tmpfs of
// `blocks` 4 KiB blocks with `usedBlocks` of them filled, in a private mount
// namespace (root only), then runs `after` in the same shell. Without `after`
// the program replaces the shell, so the process started is the program itself
// (start the command with "exec " to keep the pid). A `launcher` (a command
// without single quotes) runs the program in its place.
std::string OnDriveFilled(int blocks, int usedBlocks, const std::string& arguments = "",
                          const std::string& after = "", const std::string& launcher = "");
// The same for any `program` (a command without single quotes), after the
// shell commands `setup` have run inside the namespace.
std::string ProgramOnDriveFilled(const std::string& program, int blocks, int usedBlocks,
                                 const std::string& arguments, const std::string& after,
                                 const std::string& setup = "");
// Runs `command` in a pseudo-terminal to its end (10 s at most) and returns
// every byte it wrote.
std::string OutputOfRun(const std::string& command);
// A directory of the test's own under /tmp, removed with everything in it
// when the test is done.
struct ScratchDirectory {
    std::string path;
    ScratchDirectory();
    ~ScratchDirectory();
};
// The whole of a file, or "" if it cannot be read.
std::string FileText(const std::string& path);

// What the shell then finds left in its input, as hex bytes between < and >.
extern const char* const reportLeftoverInput;

#define REQUIRE_MOUNTS()                                                                           \
    do {                                                                                           \
        static const std::string why = WhyNoTmpfsMounts();                                         \
        if (!why.empty()) GTEST_SKIP() << why;                                                     \
    } while (0)
