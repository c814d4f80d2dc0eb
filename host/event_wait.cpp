#include "host/event_wait.h"

#include <algorithm>

#include "host/speaker.h"
#include "host/terminal_output.h"
#include "host/terminal_session.h"
#include "host/wake_channel.h"

namespace {

constexpr Nanoseconds foregroundLook = 55'000'000; // a tick of the PC's clock

struct EventWaitState {
    Waitable wake = noWaitable;
};
EventWaitState state;

} // namespace

void EventWaitBegin() {
    state.wake = WakeChannelOpen();
}

void EventWaitWake() {
    WakeChannelSignal();
}

bool AwaitEvent(Nanoseconds deadline, Waitable input) {
    // An input is looked at at least once, even at a deadline already past.
    bool looked = false;
    for (;;) {
        Nanoseconds now = ClockNow();
        SpeakerService(now);
        if (now >= deadline && (input == noWaitable || looked)) return false;
        Nanoseconds wake = std::min(deadline, SpeakerNextDeadline(now));
        // Back in the foreground after `bg`: the terminal taken again and
        // painted; until then a look once a tick.
        if (TerminalSessionTakeBack()) TerminalUpdate();
        if (TerminalSessionAwaitsForeground()) wake = std::min(wake, now + foregroundLook);

        // The wake channel first: a repaint is never held up behind a key.
        Waitable objects[2];
        int count = 0;
        int wakeIndex = -1, inputIndex = -1;
        if (state.wake != noWaitable) {
            wakeIndex = count;
            objects[count++] = state.wake;
        }
        if (input != noWaitable) {
            inputIndex = count;
            objects[count++] = input;
        }
        // The cursor where the console has it while the program waits, and
        // output the terminal has still to take goes out as it takes it.
        TerminalOutputSettle();
        int ready = ClockWaitUntil(objects, count, wake, TerminalOutputWaiting());
        looked = true;
        if (ready == count) {
            TerminalOutputFlush();
            looked = false;
            continue;
        }
        if (ready >= 0 && ready == wakeIndex) {
            WakeChannelDrain();
            TerminalUpdate();
            looked = false; // the input has still to be looked at
            continue;
        }
        if (ready >= 0 && ready == inputIndex) return true;
    }
}
