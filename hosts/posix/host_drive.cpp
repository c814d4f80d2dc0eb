/*
 * Turns statvfs's answer for a directory into drive figures, the counts passed on unscaled.
 */
#include <sys/statvfs.h>

#include <cerrno>

#include "hosts/pc_model/host_drive.h"

std::optional<HostDriveFigures> HostDriveFiguresOf(const char* directory) {
    struct statvfs fs;
    int result;
    // A signal can interrupt the call, so only EINTR asks again.
    do result = statvfs(directory, &fs);
    while (result != 0 && errno == EINTR);
    if (result != 0) return std::nullopt;
    return HostDriveFigures{fs.f_frsize ? fs.f_frsize : fs.f_bsize, fs.f_blocks, fs.f_bfree,
                            fs.f_bavail};
}
