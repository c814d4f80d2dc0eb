// A key event of the Windows console as the PC's keyboard gives that key: a
// character, or 0 and the scan code of an extended key. The record carries
// the PC's scan code itself, so no table of keys is needed.
#pragma once
#include <cstdint>

#include "core/basic_string.h"

// The fields of a KEY_EVENT_RECORD the key is made from.
struct ConsoleKeyEvent {
    bool keyDown;
    uint16_t virtualKey;
    uint16_t scanCode;
    char16_t character; // a UTF-16 unit; 0 for a key with no character
    uint32_t controlKeys;
};

// The key, or empty for an event that is no key press of the PC's: a release,
// or a shift, lock or Windows key alone.
BasicString PcKeyOfConsoleKey(const ConsoleKeyEvent& event);
