#include "console/error_stop.h"

#include "console/end_program.h"
#include "console/host/keyboard.h"
#include "console/host/terminal_session.h"
#include "console/text_screen.h"

void ErrorStop(RuntimeErrorCode code, const ErrorSite& site) {
    PrintOnNewLine(FormatRuntimeError(code, site));
    if (ConsoleIsInteractive()) {
        PrintLine("");
        PrintText("Hit any key to return to system");
        // The keyboard is taken for the one key; only a key pressed after the
        // message counts.
        TerminalSessionBegin();
        DiscardTypeahead();
        WaitForKey();
    }
    EndProgram();
}
