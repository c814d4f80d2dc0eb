// SCRDUMP FILE: a DOS tool of the tests' own. Writes the text screen's 4,000
// bytes (B000h on a monochrome adapter, else B800h) and then the cursor's row
// and column (from 0) to FILE, so a test can read what the program left on
// the screen.
#include <cstdint>

#include "hosts/dos/bios_calls.h"
#include "hosts/dos/pc_ports.h"

int main(int argc, char** argv) {
    if (argc < 2) return 0;
    char* name = argv[1];
    while (*name == ' ') ++name;
    for (char* c = name; *c; ++c)
        if (*c == ' ' || *c == '\r') *c = '\0';
    // (The tests' own reading of the equipment word, not the program's.)
    bool monochrome = (FarPeekWord(0x40, 0x10) & 0x30) == 0x30;
    uint16_t segment = monochrome ? 0xB000 : 0xB800;
    static uint8_t image[4002];
    for (uint16_t at = 0; at < 4000; ++at) image[at] = FarPeekByte(segment, at);
    uint16_t ax = 0x0300, bx = 0, cx = 0, dx = 0;
    asm volatile("pushl %%ebp\n\tint $0x10\n\tpopl %%ebp"
                 : "+a"(ax), "+b"(bx), "+c"(cx), "+d"(dx)
                 :
                 : "esi", "edi", "memory", "cc");
    image[4000] = static_cast<uint8_t>(dx >> 8);
    image[4001] = static_cast<uint8_t>(dx);
    // Create the file, write the image, close it.
    ax = 0x3C00, bx = 0, cx = 0, dx = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(name));
    if (Dos(ax, bx, cx, dx)) return 0;
    bx = ax;
    ax = 0x4000, cx = sizeof image, dx = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(image));
    Dos(ax, bx, cx, dx);
    ax = 0x3E00;
    Dos(ax, bx, cx, dx);
    return 0;
}
