#include "hosts/dos/standard_output.h"

#include <cstdint>

#include "hosts/dos/bios_calls.h"

namespace {

// Standard output stays what DOS opened it as for the whole run: asked once.
struct StandardOutputState {
    bool known = false;
    bool screen = false;
    bool inputKnown = false;
    bool keyboard = false;
};
StandardOutputState state;

} // namespace

bool StandardOutputIsScreen() {
    if (!state.known) {
        // IOCTL 4400h on handle 1: bit 7, a device; bit 1, the console's output.
        uint16_t ax = 0x4400, bx = 1, cx = 0, dx = 0;
        bool failed = Dos(ax, bx, cx, dx);
        state.screen = !failed && (dx & 0x80) && (dx & 0x02);
        state.known = true;
    }
    return state.screen;
}

void StandardOutputWrite(std::string_view bytes) {
    // Function 40h takes DS:DX: the program's data is its only segment.
    uint16_t ax = 0x4000, bx = 1, cx = static_cast<uint16_t>(bytes.size()),
             dx = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(bytes.data()));
    Dos(ax, bx, cx, dx);
}

bool StandardInputIsKeyboard() {
    if (!state.inputKnown) {
        // IOCTL 4400h on handle 0: bit 7, a device; bit 0, the console's input.
        uint16_t ax = 0x4400, bx = 0, cx = 0, dx = 0;
        bool failed = Dos(ax, bx, cx, dx);
        state.keyboard = !failed && (dx & 0x80) && (dx & 0x01);
        state.inputKnown = true;
    }
    return state.keyboard;
}

int StandardInputReadByte() {
    static char byte;
    uint16_t ax = 0x3F00, bx = 0, cx = 1,
             dx = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(&byte));
    if (Dos(ax, bx, cx, dx) || ax == 0) return -1;
    return static_cast<unsigned char>(byte);
}
