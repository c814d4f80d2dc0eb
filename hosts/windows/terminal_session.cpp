// The console while the program shows an alert on it: its input in raw mode
// (Ctrl-C a key), and a control handler that gives the console back when
// Ctrl-Break, closing the window, logging off or shutting down ends the program.
#include <windows.h>

#include "host/event_wait.h"
#include "host/keyboard.h"
#include "host/speaker.h"
#include "host/terminal_output.h"
#include "host/terminal_session.h"

namespace {

struct SessionState {
    bool decided = false;
    bool interactive = false;
    bool raw = false; // the input's mode is the program's
    HANDLE keyboard = INVALID_HANDLE_VALUE;
    DWORD originalMode = 0;
};
SessionState state;

// Runs on a thread of the system's. The console is given back, then the
// default handler (next in the chain) ends the process.
BOOL WINAPI OnControl(DWORD) {
    if (state.raw) SetConsoleMode(state.keyboard, state.originalMode);
    SpeakerEmergencyStop();
    TerminalOutputEmergencyEnd();
    return FALSE;
}

// The console's own input, whatever standard input was redirected to.
HANDLE OpenKeyboard() {
    return CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       nullptr, OPEN_EXISTING, 0, nullptr);
}

void TakeRawMode() {
    // Keys one by one as records, unechoed; Ctrl-C arrives as a key, and a
    // resize as a record of its own. Typeahead is kept.
    DWORD off = ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT |
                ENABLE_MOUSE_INPUT | ENABLE_VIRTUAL_TERMINAL_INPUT;
    DWORD raw = (state.originalMode & ~off) | ENABLE_WINDOW_INPUT;
    state.raw = SetConsoleMode(state.keyboard, raw) != 0;
}

} // namespace

bool TerminalSessionBegin() {
    if (state.decided) return state.interactive;
    state.decided = true;
    DWORD outputMode;
    if (!GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &outputMode)) return false;
    HANDLE keyboard = OpenKeyboard();
    if (keyboard == INVALID_HANDLE_VALUE) return false;
    if (!GetConsoleMode(keyboard, &state.originalMode)) {
        CloseHandle(keyboard);
        return false;
    }
    state.keyboard = keyboard;
    state.interactive = true;

    EventWaitBegin();
    KeyboardAttach(keyboard, true);
    // The handler is in place before the mode changes, so no way out can
    // leave it changed.
    SetConsoleCtrlHandler(OnControl, TRUE);
    TakeRawMode();
    return true;
}

void TerminalSessionEnd() {
    if (!state.raw) return;
    SetConsoleMode(state.keyboard, state.originalMode);
    state.raw = false;
}

bool ConsoleIsInteractive() {
    return state.interactive;
}
