// The real time source under DOS: the BIOS tick count with the timer's
// channel 0 between its ticks. The channel is set to count down once a tick
// (mode 2, the same 65,536 counts, so the BIOS's ticks stay as they are),
// which makes its count read as the time since the last tick; the end of the
// program sets it back to the BIOS's square wave. Setting the channel starts
// its count again, so each setting is made on a tick, where nothing of the
// tick's count is lost: DOS's time of day is left as it would have been. At
// midnight the BIOS puts the tick count back to 0: the clock counts the days
// it has seen go by, so that its time only goes forward.
#include "host/clock.h"

#include "hosts/dos/bios_calls.h"
#include "hosts/dos/clock_give_back.h"
#include "hosts/dos/keyboard_waitable.h"
#include "hosts/dos/pc_ports.h"

namespace {

constexpr uint16_t pitControl = 0x43, pitChannel0 = 0x40, picCommand = 0x20;
constexpr long long pitHertz = 1'193'182;
constexpr uint32_t ticksPerDay = 0x1800B0;

struct DosClockState {
    bool counting = false;
    uint32_t lastTicks = 0; // the BIOS's count as last read
    long long pastDays = 0; // midnights since the first reading
};
DosClockState state;

uint16_t LatchedCount() {
    PortOut(pitControl, 0x00); // latch channel 0
    uint8_t low = PortIn(pitChannel0);
    return static_cast<uint16_t>(PortIn(pitChannel0) << 8 | low);
}

// Waits for the BIOS's next tick, and returns with interrupts off so that the
// channel is set at once. The channel's count going round three times (at
// least a tick and a half in either mode) ends the wait where no tick comes.
void AwaitTick() {
    uint16_t ticks = FarPeekWord(biosSegment, biosTickCount);
    uint16_t last = LatchedCount();
    for (int rounds = 0; rounds < 3;) {
        InterruptsOff();
        if (FarPeekWord(biosSegment, biosTickCount) != ticks) return;
        uint16_t count = LatchedCount();
        InterruptsOn();
        if (count > last) ++rounds;
        last = count;
    }
    InterruptsOff();
}

void CountOncePerTick() {
    AwaitTick();
    PortOut(pitControl, 0x34); // channel 0, low then high byte, mode 2
    PortOut(pitChannel0, 0);
    PortOut(pitChannel0, 0);
    InterruptsOn();
    state.counting = true;
}

Nanoseconds DosNow() {
    if (!state.counting) CountOncePerTick();
    InterruptsOff();
    uint16_t count = LatchedCount();
    uint32_t ticks = static_cast<uint32_t>(FarPeekWord(biosSegment, biosTickCount)) |
                     static_cast<uint32_t>(FarPeekWord(biosSegment, biosTickCount + 2)) << 16;
    // A tick that came due while interrupts were off is not counted yet.
    PortOut(picCommand, 0x0A); // read the interrupt request register
    bool tickPending = PortIn(picCommand) & 1;
    InterruptsOn();
    if (ticks < state.lastTicks) ++state.pastDays;
    state.lastTicks = ticks;
    uint32_t elapsed = 65536u - count;
    if (tickPending && elapsed < 32768) ++ticks;
    long long counts = (state.pastDays * ticksPerDay + ticks) * 65536 + elapsed;
    return counts / pitHertz * 1'000'000'000 + counts % pitHertz * 1'000'000'000 / pitHertz;
}

// The one thing to wait on under DOS is the BIOS keyboard. Waiting, the
// program gives its time away as DOS programs do; the slice only with a tick
// or more to wait, as the host may keep it until the next timer tick.
constexpr Nanoseconds oneTick = 65536 * 1'000'000'000LL / pitHertz + 1;

int DosWaitUntil(const Waitable* objects, int count, Nanoseconds deadline, Waitable) {
    for (;;) {
        for (int i = 0; i < count; ++i)
            if (objects[i] == biosKeyboard && BiosKeyWaiting()) return i;
        Nanoseconds now = DosNow();
        if (now >= deadline) return waitReachedDeadline;
        DosIdle();
        if (deadline - now >= oneTick) ReleaseTimeSlice();
    }
}

} // namespace

const TimeSource realTime = {DosNow, DosWaitUntil};

void ClockGiveBack() {
    if (!state.counting) return;
    AwaitTick();
    PortOut(pitControl, 0x36); // channel 0, low then high byte, mode 3
    PortOut(pitChannel0, 0);
    PortOut(pitChannel0, 0);
    InterruptsOn();
    state.counting = false;
}
