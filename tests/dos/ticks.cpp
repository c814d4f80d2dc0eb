// TICKS [HEX]: a DOS tool of the tests' own. Sets the BIOS's tick count (the
// time of day, 1800B0h ticks a day) to HEX through INT 1Ah function 01h, as
// DOS's TIME does, so that a test can start a program just before midnight.
// Without HEX it says the count and the BIOS's midnight flag (function 00h)
// on standard output, as two hex numbers.
#include <cstdint>

#include "hosts/dos/bios_calls.h"

namespace {

void Say(char c) {
    uint16_t ax = 0x0200, bx = 0, cx = 0, dx = static_cast<uint8_t>(c);
    Dos(ax, bx, cx, dx);
}

void SayHex(uint32_t value, int digits) {
    for (int i = digits - 1; i >= 0; --i) Say("0123456789ABCDEF"[(value >> (4 * i)) & 15]);
}

} // namespace

int main(int argc, char** argv) {
    uint32_t ticks = 0;
    bool given = false;
    for (const char* c = argc > 1 ? argv[1] : ""; *c; ++c) {
        int digit = *c >= '0' && *c <= '9' ? *c - '0' : *c >= 'A' && *c <= 'F' ? *c - 'A' + 10 : -1;
        if (digit >= 0) ticks = ticks << 4 | digit, given = true;
    }
    uint16_t ax = given ? 0x0100 : 0x0000, cx = static_cast<uint16_t>(ticks >> 16),
             dx = static_cast<uint16_t>(ticks);
    asm volatile("int $0x1A" : "+a"(ax), "+c"(cx), "+d"(dx) : : "memory", "cc");
    if (given) return 0;
    SayHex(static_cast<uint32_t>(cx) << 16 | dx, 6);
    Say(' ');
    SayHex(ax & 0xFF, 2);
    Say('\r');
    Say('\n');
    return 0;
}
