#include "console/error_stop.h"

#include "console/end_program.h"
#include "console/text_screen.h"
#include "host/fault_address.h"
#include "host/keyboard.h"
#include "host/terminal_session.h"

void ErrorStop(RuntimeErrorCode code, const ErrorSite& site, const void* raisedFrom) {
    PrintOnNewLine(FormatRuntimeError(code, *site.module, FaultAddress(site, raisedFrom)));
    // The key wait needs a screen someone sees and a keyboard: the terminal is
    // taken for the one key, and only a key pressed after the message counts.
    if (TerminalSessionBegin()) {
        PrintLine("");
        PrintLine("Hit any key to return to system");
        DiscardTypeahead();
        WaitForKey();
    }
    EndProgram();
}
