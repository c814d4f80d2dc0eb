#include "core/console_key.h"

#include "core/key_decoder.h"

namespace {

// Keys that change what other keys give and are no key of their own on the PC
// (Shift, Ctrl, Alt, the locks, the Windows and menu keys, left and right).
constexpr uint16_t modifierKeys[] = {0x10, 0x11, 0x12, 0x14, 0x5B, 0x5C, 0x5D, 0x90,
                                     0x91, 0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5};

// dwControlKeyState's bits.
constexpr uint32_t rightAlt = 0x01, leftAlt = 0x02, rightCtrl = 0x04, leftCtrl = 0x08;

bool IsModifier(uint16_t virtualKey) {
    for (uint16_t key : modifierKeys)
        if (key == virtualKey) return true;
    return false;
}

bool IsSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDFFF;
}

} // namespace

BasicString PcKeyOfConsoleKey(const ConsoleKeyEvent& event) {
    if (!event.keyDown || IsModifier(event.virtualKey)) return "";
    if (event.character == 0) return BasicString{'\0', static_cast<char>(event.scanCode & 0xFF)};
    // Alt with Ctrl is AltGr, which types a character of its own.
    bool alt = (event.controlKeys & (leftAlt | rightAlt)) != 0;
    bool ctrl = (event.controlKeys & (leftCtrl | rightCtrl)) != 0;
    if (alt && !ctrl && event.character < 0x80)
        return PcAltKey(static_cast<uint8_t>(event.character));
    if (IsSurrogate(event.character)) return "?";
    return PcKeyOfCodePoint(event.character);
}
