// The host's figures for the file system that holds a directory.
#pragma once
#include <cstdint>
#include <optional>

// A file system's figures: on POSIX hosts as statvfs gives them, on Windows as
// GetDiskFreeSpaceW does (its clusters are the units).
struct HostDriveFigures {
    uint64_t unitBytes;       // fragment size (block size where that is 0)
    uint64_t blocks;          // all units
    uint64_t freeBlocks;      // free units, the administrator's reserve included
    uint64_t availableBlocks; // free units an unprivileged user may take
};

// The figures for the file system that holds `directory`; none when the host
// cannot say.
std::optional<HostDriveFigures> HostDriveFiguresOf(const char* directory);
