#include "console/host/dos/standard_output.h"

#include <cstdint>

#include "console/host/dos/bios_calls.h"

bool StandardOutputIsScreen() {
    // IOCTL 4400h on handle 1: bit 7, a device; bit 1, the console's output.
    uint16_t ax = 0x4400, bx = 1, dx = 0;
    uint8_t failed;
    asm volatile("int $0x21\n\tsetc %1"
                 : "+a"(ax), "=q"(failed), "+b"(bx), "=d"(dx)
                 :
                 : "memory", "cc");
    return !failed && (dx & 0x80) && (dx & 0x02);
}

void StandardOutputWrite(std::string_view bytes) {
    // Function 40h takes DS:DX: the program's data is its only segment.
    bool failed;
    Dos(0x4000, 1, static_cast<uint16_t>(bytes.size()),
        static_cast<uint16_t>(reinterpret_cast<uintptr_t>(bytes.data())), failed);
}
