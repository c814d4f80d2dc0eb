// Standard output on a POSIX host.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "console/host/locale.h"
#include "console/host/terminal_device.h"

namespace {

struct TerminalDeviceState {
    bool broken = false; // writes failed: the terminal is gone
    // For signal handlers: a descriptor of the terminal's own that never blocks.
    int emergencyDescriptor = -1;
};
TerminalDeviceState state;

long MonotonicMilliseconds() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000L + now.tv_nsec / 1'000'000;
}

} // namespace

bool TerminalDeviceSpeaksEcma48() {
    const char* term = std::getenv("TERM");
    return isatty(STDOUT_FILENO) && term != nullptr && *term != '\0' &&
           std::strcmp(term, "dumb") != 0;
}

bool TerminalDeviceUsesUtf8() {
    return LocaleIsUtf8();
}

bool TerminalDeviceSize(int& rows, int& columns) {
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0)
        return false;
    rows = size.ws_row;
    columns = size.ws_col;
    return true;
}

// A terminal left non-blocking by an earlier program answers EAGAIN when it
// is full: that means wait until it is writable, not that it is gone. Signals
// stay deliverable throughout, so one that ends the program is never held up.
void TerminalDeviceWrite(std::string_view bytes) {
    if (state.broken) return;
    while (!bytes.empty()) {
        ssize_t n = write(STDOUT_FILENO, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd writable{STDOUT_FILENO, POLLOUT, 0};
            if (poll(&writable, 1, -1) >= 0 && !(writable.revents & (POLLERR | POLLHUP | POLLNVAL)))
                continue;
            if (errno == EINTR) continue;
        }
        state.broken = true;
        return;
    }
}

// The terminal opened anew, so it can be made non-blocking without touching
// the description the shell shares.
void TerminalDeviceOpenEmergency() {
    if (state.emergencyDescriptor >= 0) return;
    const char* name = ttyname(STDOUT_FILENO);
    if (name) state.emergencyDescriptor = open(name, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

// Writes what the terminal takes until the budget is spent.
void TerminalDeviceEmergencyWrite(const char* bytes, size_t length) {
    constexpr long budgetMilliseconds = 300;
    int fd = state.emergencyDescriptor;
    if (fd < 0) return;
    long deadline = MonotonicMilliseconds() + budgetMilliseconds;
    while (length > 0) {
        ssize_t n = write(fd, bytes, length);
        if (n > 0) {
            bytes += n;
            length -= static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        long left = deadline - MonotonicMilliseconds();
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK) || left <= 0) return;
        pollfd writable{fd, POLLOUT, 0};
        poll(&writable, 1, static_cast<int>(left));
    }
}

// A terminal's modes are the session's to give back; output changes none.
void TerminalDeviceRestore() {}

void TerminalDeviceReset() {
    if (state.emergencyDescriptor >= 0) close(state.emergencyDescriptor);
    state = TerminalDeviceState{};
}
