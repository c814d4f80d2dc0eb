// The keyboard on Windows: the console's input records. A key event carries
// the PC's scan code and the character itself, so no bytes are decoded.
#include <windows.h>

#include "core/console_key.h"
#include "host/event_wait.h"
#include "host/keyboard.h"
#include "host/terminal_output.h"

namespace {

struct KeyboardState {
    HANDLE input = nullptr; // none until one is attached
    bool console = false;
    bool ended = false;
    // A held key's record counts its repeats; each is a key of its own.
    BasicString repeated;
    int repeatsLeft = 0;
};
KeyboardState state;

BasicString ReadByteKey() {
    char byte;
    DWORD n = 0;
    if (!ReadFile(state.input, &byte, 1, &n, nullptr) || n == 0) {
        state.ended = true;
        return "";
    }
    return BasicString(1, byte);
}

// The next record's key; empty when the record is none (a release, a
// modifier alone, focus or mouse), after a resize has been painted anew.
BasicString ReadRecordKey() {
    INPUT_RECORD record;
    DWORD n = 0;
    if (!ReadConsoleInputW(state.input, &record, 1, &n) || n == 0) {
        state.ended = true;
        return "";
    }
    if (record.EventType == WINDOW_BUFFER_SIZE_EVENT) {
        TerminalRequestRepaint();
        TerminalUpdate();
    }
    if (record.EventType != KEY_EVENT) return "";
    const KEY_EVENT_RECORD& event = record.Event.KeyEvent;
    BasicString key = PcKeyOfConsoleKey(
        {event.bKeyDown != 0, event.wVirtualKeyCode, event.wVirtualScanCode,
         static_cast<char16_t>(event.uChar.UnicodeChar), event.dwControlKeyState});
    if (!key.empty() && event.wRepeatCount > 1) {
        state.repeated = key;
        state.repeatsLeft = event.wRepeatCount - 1;
    }
    return key;
}

} // namespace

void KeyboardAttach(Waitable input, bool isTerminal) {
    state = KeyboardState{};
    state.input = input;
    state.console = isTerminal;
}

BasicString PollKey() {
    if (!state.input || state.ended) return "";
    if (state.repeatsLeft > 0) {
        --state.repeatsLeft;
        return state.repeated;
    }
    while (AwaitEvent(ClockNow(), state.input)) {
        BasicString key = state.console ? ReadRecordKey() : ReadByteKey();
        if (!key.empty() || state.ended) return key;
    }
    return "";
}

void WaitForKey() {
    if (!state.input) return;
    while (PollKey().empty() && !state.ended) AwaitEvent(forever, state.input);
}

void DiscardTypeahead() {
    if (state.console) FlushConsoleInputBuffer(state.input);
    state.repeatsLeft = 0;
}
