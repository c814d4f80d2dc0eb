#include "hosts/dos/standard_output.h"

#include <cstdint>

#include "hosts/dos/bios_calls.h"

namespace {

// Standard input and output stay what DOS opened them as for the whole run:
// each asked once.
struct StandardHandle {
    bool known = false;
    bool console = false;
};
struct StandardHandlesState {
    StandardHandle input, output;
};
StandardHandlesState state;

// IOCTL 4400h on the handle: bit 7, a device; `consoleBit`, the console's
// input (bit 0) or output (bit 1).
bool IsConsole(StandardHandle& handle, uint16_t number, uint16_t consoleBit) {
    if (!handle.known) {
        uint16_t ax = 0x4400, bx = number, cx = 0, dx = 0;
        bool failed = Dos(ax, bx, cx, dx);
        handle.console = !failed && (dx & 0x80) && (dx & consoleBit);
        handle.known = true;
    }
    return handle.console;
}

} // namespace

bool StandardOutputIsScreen() {
    return IsConsole(state.output, 1, 0x02);
}

void StandardOutputWrite(std::string_view bytes) {
    // Function 40h takes DS:DX: the program's data is its only segment.
    uint16_t ax = 0x4000, bx = 1, cx = static_cast<uint16_t>(bytes.size()),
             dx = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(bytes.data()));
    Dos(ax, bx, cx, dx);
}

bool StandardInputIsKeyboard() {
    return IsConsole(state.input, 0, 0x01);
}

int StandardInputReadByte() {
    static char byte;
    uint16_t ax = 0x3F00, bx = 0, cx = 1,
             dx = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(&byte));
    if (Dos(ax, bx, cx, dx) || ax == 0) return -1;
    return static_cast<unsigned char>(byte);
}
