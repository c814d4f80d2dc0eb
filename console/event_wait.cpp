/*
 * Each pass of the wait loop services the speaker, then sleeps in ppoll until the nearer of the
 * caller's deadline and the speaker's next one. A readable signal descriptor leads to a repaint
 * and another pass. On the manual clock ppoll only looks, and the loop moves the time on itself.
 */
#include "console/event_wait.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "console/speaker.h"
#include "console/terminal_modes.h"
#include "console/terminal_output.h"

bool AwaitEvent(Nanoseconds deadline, bool forKeyboard) {
    for (;;) {
        Nanoseconds now = ClockNow();
        SpeakerService(now);
        Nanoseconds wake = std::min(deadline, SpeakerNextDeadline(now));

        pollfd fds[2];
        int count = 0;
        if (forKeyboard) fds[count++] = {STDIN_FILENO, POLLIN, 0};
        int wakeIndex = -1;
        if (SignalWakeDescriptor() >= 0) {
            wakeIndex = count;
            fds[count++] = {SignalWakeDescriptor(), POLLIN, 0};
        }
        bool manual = ClockIsManual();
        timespec timeout{0, 0};
        if (!manual && wake > now && wake != forever) {
            Nanoseconds wait = wake - now;
            timeout = {static_cast<time_t>(wait / 1'000'000'000),
                       static_cast<long>(wait % 1'000'000'000)};
        }
        bool waitForever = !manual && wake == forever;
        // With the keyboard wanted, a deadline already past still gets one look at the input, with
        // a zero timeout.
        if (now >= deadline && !forKeyboard) return false;

        int ready =
            ppoll(fds, static_cast<nfds_t>(count), waitForever ? nullptr : &timeout, nullptr);
        if (ready < 0 && errno != EINTR) ready = 0;
        if (ready > 0 && wakeIndex >= 0 && fds[wakeIndex].revents) TerminalUpdate();
        // Whatever event is reported counts, so a hang-up ends the wait too.
        if (ready > 0 && forKeyboard && fds[0].revents) return true;
        if (ClockNow() >= deadline) return false;
        if (manual) ClockSleepUntil(wake);
    }
}
