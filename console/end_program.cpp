#include "console/end_program.h"

#include <cstdlib>

#include "console/speaker.h"
#include "console/terminal_modes.h"
#include "console/terminal_output.h"

void EndProgram() {
    SpeakerStop();
    TerminalOutputEnd();
    TerminalSessionEnd();
    std::_Exit(0);
}
