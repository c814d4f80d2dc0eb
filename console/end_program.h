// The end of every run that is not cut short by a signal.
#pragma once

// Exit code 0. A sounding tone stops; the screen, its colours and the cursor
// stay as they are; the terminal's modes are put back.
[[noreturn]] void EndProgram();
