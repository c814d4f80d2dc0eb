#include "console/end_program.h"

#include <cstdlib>

#include "host/speaker.h"
#include "host/terminal_output.h"
#include "host/terminal_session.h"

void EndProgram() {
    SpeakerStop();
    TerminalOutputEnd();
    // The keyboard is the user's again at once, so Ctrl-C works and what is
    // typed goes to the shell, while the terminal still takes the rest.
    TerminalSessionEnd();
    TerminalOutputDrain();
    std::_Exit(0);
}
