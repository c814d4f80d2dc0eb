#include "console/end_program.h"

#include <cstdlib>

#include "host/speaker.h"
#include "host/terminal_output.h"
#include "host/terminal_session.h"

void EndProgram() {
    SpeakerStop();
    TerminalOutputEnd();
    TerminalSessionEnd();
    std::_Exit(0);
}
