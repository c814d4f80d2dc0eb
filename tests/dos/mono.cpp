// MONO [TICKS]: a DOS tool of the tests' own. Reads the program's clock (the
// DOS host's, on the timer's channel 0 and the BIOS's tick count) as fast as
// it can for TICKS ticks (decimal; 36 without), gives the timer back as the
// program does at its end, and says on standard output how many readings came
// before the one ahead of them, and the largest step forward in microseconds:
// "0 36" where the clock only ever goes on.
#include <cstdint>

#include "host/clock.h"
#include "hosts/dos/bios_calls.h"
#include "hosts/dos/clock_give_back.h"
#include "tests/dos/tool_services.h"

namespace {

void Say(char c) {
    uint16_t ax = 0x0200, bx = 0, cx = 0, dx = static_cast<uint8_t>(c);
    Dos(ax, bx, cx, dx);
}

void SayDecimal(uint32_t value) {
    char digits[10];
    int n = 0;
    do digits[n++] = static_cast<char>('0' + value % 10);
    while ((value /= 10) != 0);
    while (n > 0) Say(digits[--n]);
}

} // namespace

int main(int argc, char** argv) {
    char empty[] = "";
    char* tail = argc > 1 ? argv[1] : empty;
    const char* word = NextWord(tail);
    uint16_t ticks = ReadNumber(word, 10);
    if (ticks == 0) ticks = 36;
    Nanoseconds first = realTime.now();
    Nanoseconds until = first + ticks * (65536 * 1'000'000'000LL / 1'193'182);
    Nanoseconds last = first, largest = 0;
    uint32_t backwards = 0;
    for (Nanoseconds now = first; now < until; last = now) {
        now = realTime.now();
        if (now < last) ++backwards;
        if (now - last > largest) largest = now - last;
    }
    ClockGiveBack();
    SayDecimal(backwards);
    Say(' ');
    SayDecimal(static_cast<uint32_t>(largest / 1000));
    Say('\r');
    Say('\n');
    return 0;
}
