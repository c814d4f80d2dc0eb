// The console under DOS is the program's while it runs: the keyboard is the
// BIOS's, and the alert is seen where standard output is the screen. There
// are no signals: Ctrl-C and Ctrl-Break reach the key wait as keys.
#include "host/terminal_session.h"

#include "hosts/dos/standard_output.h"

bool TerminalSessionBegin() {
    // Asked of DOS now, ahead of any key: a DOS call made after a Ctrl-Break
    // was typed would end the program through INT 23h.
    StandardInputIsKeyboard();
    return StandardOutputIsScreen();
}

void TerminalSessionEnd() {}

bool ConsoleIsInteractive() {
    return StandardOutputIsScreen();
}

// No job control here: the console is the program's for the whole run.
bool TerminalSessionAwaitsForeground() {
    return false;
}
bool TerminalSessionTakeBack() {
    return false;
}
