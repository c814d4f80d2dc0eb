// Keys under DOS: the BIOS keyboard services. A key is its character, or 0
// and its scan code for a key without one (the BIOS's 0 or E0h).
#include "host/keyboard.h"

#include "host/event_wait.h"
#include "hosts/dos/bios_calls.h"
#include "hosts/dos/keyboard_waitable.h"
#include "hosts/dos/standard_output.h"

namespace {

BasicString TakeKey() {
    bool ignored;
    uint16_t key = BiosKeyboard(0x0000, ignored);
    uint8_t character = key & 0xFF, scan = key >> 8;
    if (character == 0 || character == 0xE0) return BasicString{'\0', static_cast<char>(scan)};
    return BasicString(1, static_cast<char>(character));
}

} // namespace

void KeyboardAttach(Waitable, bool) {}

BasicString PollKey() {
    return BiosKeyWaiting() ? TakeKey() : BasicString();
}

void WaitForKey() {
    // Where the screen is not standard output nobody sees what waits.
    if (!StandardOutputIsScreen()) return;
    // A batch's `< FILE` or `< NUL`: a byte of it stands in for the key, and
    // at its end nothing waits.
    if (!StandardInputIsKeyboard()) {
        StandardInputReadByte();
        return;
    }
    // The speaker is served meanwhile.
    while (!BiosKeyWaiting()) AwaitEvent(forever, biosKeyboard);
    TakeKey();
}

void DiscardTypeahead() {
    while (BiosKeyWaiting()) TakeKey();
}
