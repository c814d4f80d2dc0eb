// Between the POSIX terminal session and the terminal output: the
// keyboard's descriptor (the controlling terminal, opened by the session)
// serves the output too where the process may open no descriptor of the
// output's own (RLIMIT_NOFILE reached) and it is the same terminal.
#pragma once

void TerminalOutputOfferKeyboard(int keyboard);
