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

// Wine shows the console on the Unix terminal it runs in and takes the
// console's keys from its standard input: where that is not the console
// (`wine volgauge.exe < /dev/null`), no key can ever come. (On Windows the
// console's input is the keyboard whatever standard input is.)
bool KeysCanCome() {
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    bool wine = ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
    DWORD mode;
    return !wine || GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode);
}

// The console's own input, whatever standard input was redirected to.
HANDLE OpenKeyboard() {
    if (!KeysCanCome()) return INVALID_HANDLE_VALUE;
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
    // Wine puts the Unix terminal into raw mode only when the console's input
    // is first looked at: a look now, so that keys typed while the box grows
    // are not echoed over it. (Nothing is taken from the input.)
    INPUT_RECORD record;
    DWORD count = 0;
    PeekConsoleInputW(state.keyboard, &record, 1, &count);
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

// No job control here: the console is the program's for the whole run.
bool TerminalSessionAwaitsForeground() {
    return false;
}
bool TerminalSessionTakeBack() {
    return false;
}
