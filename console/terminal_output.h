// What the user's terminal shows. Until the screen is first cleared, printed
// text goes out as ordinary output at the shell's cursor. From then on, on a
// terminal that speaks ECMA-48, its top-left 80x25 cells mirror the text
// screen: a copy of what the terminal was last sent is kept, only changed cells
// are sent, and each update goes out in one write. Elsewhere (output not a
// terminal, TERM unset or dumb) printed text stays plain lines.
#pragma once
#include <string>
#include <string_view>

// At the first clear screen: decides whether to mirror, and if so clears the
// terminal with the next update.
void TerminalOutputBegin();
bool TerminalIsMirroring();
// Sends what changed on the text screen and puts the cursor at the console's.
// After a resize or a continue it forgets what the terminal shows and paints
// it all again.
void TerminalUpdate();
void TerminalBell();
// Plain output: the bytes as they are.
void TerminalWritePlain(std::string_view bytes);
// Plain output: a line break unless the last plain output ended a line.
void TerminalStartPlainLine();
// Leaves the terminal in its own colours and character set, cursor shown.
void TerminalOutputEnd();
// The same, from a signal handler: one write of constant bytes.
void TerminalOutputEmergencyEnd();

// Tests: forget all state, and mirror onto a terminal of the given size with or
// without UTF-8; what would be written is kept for TerminalTakeOutputForTest.
void TerminalOutputResetForTest(bool mirroring, int rows, int columns, bool utf8);
std::string TerminalTakeOutputForTest();
