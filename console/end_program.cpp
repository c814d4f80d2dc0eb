#include "console/end_program.h"

#include <cstdlib>

#include "console/host/speaker.h"
#include "console/host/terminal_output.h"
#include "console/host/terminal_session.h"

void EndProgram() {
    SpeakerStop();
    TerminalOutputEnd();
    TerminalSessionEnd();
    std::_Exit(0);
}
