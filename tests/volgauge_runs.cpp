/*
 * Builds shell commands that fill a small drive, and runs commands in a pseudo-terminal. The drive
 * functions only return text: nothing is mounted until a caller runs it. Their mount-point
 * directories are made at once and kept until the test program exits, so the command can run at
 * any time before then.
 */
#include "tests/volgauge_runs.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

// With min 0 and time 1 the read gives up after a tenth of a second: empty input prints LEFT<>END,
// a waiting k prints LEFT<6b>END. It holds no single quotes, so it can serve as `after` inside the
// quoted drive command.
const char* const reportLeftoverInput =
    "stty -icanon -echo min 0 time 1; printf \"LEFT<\"; dd bs=64 count=1 2>/dev/null | od -An "
    "-tx1 | tr -d \" \\n\"; printf \">END\"; stty sane";

std::string OutputOfRun(const std::string& command) {
    PtyRun run = StartInPty(command);
    bool ended = WaitForExit(run, 10);
    std::string output = run.output;
    Finish(run);
    return ended ? output : "(still running after 10 s) " + output;
}

ScratchDirectory::ScratchDirectory() {
    char name[] = "/tmp/volgauge-test-XXXXXX";
    // On failure the path stays empty, and the destructor then removes nothing.
    if (mkdtemp(name)) path = name;
}

ScratchDirectory::~ScratchDirectory() {
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
}

std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

std::string OnDriveFilled(int blocks, int usedBlocks, const std::string& arguments,
                          const std::string& after, const std::string& launcher) {
    // The two are joined with no blank between, so a launcher has to end in its own.
    return ProgramOnDriveFilled(launcher + VOLGAUGE_BINARY, blocks, usedBlocks, arguments, after);
}

namespace {

// The drives' mount points: empty here (the mounts live in the runs' own
// namespaces), removed when the test program ends.
std::vector<std::string> drivePaths;

void RemoveDrivePaths() {
    for (const std::string& path : drivePaths) rmdir(path.c_str());
}

} // namespace

std::string ProgramOnDriveFilled(const std::string& program, int blocks, int usedBlocks,
                                 const std::string& arguments, const std::string& after,
                                 const std::string& setup) {
    char dir[] = "/tmp/volgauge-drive-XXXXXX";
    if (!mkdtemp(dir)) return "false";
    // The list is empty only before the first drive, so the cleanup is registered once.
    if (drivePaths.empty()) std::atexit(RemoveDrivePaths);
    drivePaths.push_back(dir);
    // For 100 blocks with 50 used this gives size=400k and a fill of 204,800 bytes. The cd follows
    // the mount, or the program would start in the directory beneath it.
    std::string inner = (setup.empty() ? "" : setup + " && ") +
                        "mount -t tmpfs -o size=" + std::to_string(blocks * 4) + "k tmpfs " + dir +
                        " && head -c " + std::to_string(usedBlocks * 4096) + " /dev/zero > " + dir +
                        "/fill && cd " + dir + " && " + (after.empty() ? "exec " : "") + program +
                        " " + arguments;
    // After a semicolon this runs whatever the program's exit status.
    if (!after.empty()) inner += "; " + after;
    return "unshare -m sh -c '" + inner + "'";
}
