// VOLGAUGE: how full is the current drive?
#include <csignal>

#include "console/error_stop.h"
#include "core/command_tail.h"
#include "main/usage_measurement.h"

int main(int argc, char** argv) {
#if defined(SIGPIPE) && !defined(VOLGAUGE_DOS)
    // A reader that goes away must not kill the program: it always ends with 0.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    SetRuntimeErrorStop(ErrorStop);
    RunVolgauge(CommandTail(argc, argv));
}
