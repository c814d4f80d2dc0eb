// TIGHT PARAGRAPHS PROGRAM [ARGUMENTS]: a DOS tool of the tests' own. Runs
// PROGRAM with only about PARAGRAPHS (hex, 16 bytes each) of memory free for
// it: everything else DOS has is allocated, and the block right above the
// child's is ours, filled with a pattern. Afterwards it says on standard
// output whether the pattern is whole ("TIGHT: the memory above was kept") or
// where the child wrote into it, then the child's return word in hex
// ("TIGHT: the program returned 0000"). The loader's own stores are not the child's:
// DOSBox's DOS starts every .COM with its stack at FFFEh, whatever memory it
// has, and leaves the word 0 there and its return frame below it (the top
// six bytes of the child's 64 KB) before the child's first instruction.
#include <cstdint>

#include "hosts/dos/bios_calls.h"
#include "hosts/dos/pc_ports.h"
#include "tests/dos/tool_services.h"

namespace {

constexpr uint8_t pattern = 0xA5;
// What DOS takes from the free block before the child's own: the copy of the
// environment and the memory control blocks.
constexpr uint16_t environmentRoom = 0x40;
constexpr uint16_t loaderBytes = 6;

// DOS function 48h: a block of `paragraphs`, or 0.
uint16_t Allocate(uint16_t paragraphs) {
    uint16_t ax = 0x4800, bx = paragraphs, cx = 0, dx = 0;
    return Dos(ax, bx, cx, dx) ? 0 : ax;
}

// The largest block DOS could give now.
uint16_t LargestFree() {
    uint16_t ax = 0x4800, bx = 0xFFFF, cx = 0, dx = 0;
    Dos(ax, bx, cx, dx);
    return bx;
}

void Free(uint16_t segment) {
    uint16_t ax = 0x4900;
    asm volatile("pushw %%es\n\tmovw %1, %%es\n\tint $0x21\n\tpopw %%es"
                 : "+a"(ax)
                 : "r"(segment)
                 : "memory", "cc");
}

void Say(const char* text) {
    for (const char* c = text; *c; ++c) {
        uint16_t ax = 0x0200, bx = 0, cx = 0, dx = static_cast<uint8_t>(*c);
        Dos(ax, bx, cx, dx);
    }
}

void SayHex(uint16_t value) {
    char digits[5] = {};
    for (int i = 0; i < 4; ++i) digits[i] = "0123456789ABCDEF"[(value >> (12 - 4 * i)) & 15];
    Say(digits);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 1;
    const char* c = argv[1];
    while (*c == ' ') ++c;
    uint16_t paragraphs = ReadNumber(c, 16);
    while (*c == ' ') ++c;
    static char program[80];
    int length = 0;
    while (*c && *c != ' ' && *c != '\r' && length < 79) program[length++] = *c++;
    program[length] = '\0';

    KeepOnlyOurSegment();
    // The child's room first, then ours above it, then the child's room given
    // back: DOS loads a .COM into the largest free block, which is now that.
    uint16_t room = Allocate(static_cast<uint16_t>(paragraphs + environmentRoom));
    uint16_t aboveSize = LargestFree();
    uint16_t above = room ? Allocate(aboveSize) : 0;
    if (!above) {
        Say("TIGHT: could not arrange the memory\r\n");
        return 1;
    }
    uint16_t watched = aboveSize < 0x1000 ? aboveSize : 0x1000;
    for (uint32_t at = 0; at < static_cast<uint32_t>(watched) * 16; ++at)
        FarPokeByte(static_cast<uint16_t>(above + (at >> 4)), at & 15, pattern);
    Free(room);

    uint16_t returned;
    if (!RunChild(program, c, returned)) {
        Say("TIGHT: DOS could not start the program\r\n");
        return 1;
    }
    // The child's program segment prefix, still in the memory it was given
    // back: the first paragraph there that begins with INT 20h.
    uint16_t child = room;
    while (child < above && !(FarPeekByte(child, 0) == 0xCD && FarPeekByte(child, 1) == 0x20))
        ++child;
    uint32_t loaderStores = (static_cast<uint32_t>(child) << 4) + 0x10000 - loaderBytes;
    uint32_t first = 0xFFFFFFFF, last = 0;
    for (uint32_t at = 0; at < static_cast<uint32_t>(watched) * 16; ++at) {
        uint32_t linear = (static_cast<uint32_t>(above) << 4) + at;
        bool loaders = linear >= loaderStores && linear < loaderStores + loaderBytes;
        if (!loaders && FarPeekByte(static_cast<uint16_t>(above + (at >> 4)), at & 15) != pattern) {
            if (first == 0xFFFFFFFF) first = at;
            last = at;
        }
    }
    if (first != 0xFFFFFFFF) {
        Say("TIGHT: the child wrote into the memory above, bytes ");
        SayHex(static_cast<uint16_t>(first));
        Say(" to ");
        SayHex(static_cast<uint16_t>(last));
        Say("\r\n");
    } else {
        Say("TIGHT: the memory above was kept\r\n");
    }
    Say("TIGHT: the program returned ");
    SayHex(returned);
    Say("\r\n");
    return 0;
}
