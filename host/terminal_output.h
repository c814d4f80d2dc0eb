// What the user's terminal shows. Until the screen is first cleared, printed
// text goes out as ordinary output at the shell's cursor. From then on, on an
// interactive terminal that speaks ECMA-48, its top-left 80x25 cells mirror
// the video buffer: the screen encoder sends only the changed cells, and each
// update goes out in one write. Elsewhere (output not a terminal, TERM unset
// or dumb) printed text stays plain lines. On Windows the mirror is the
// console's window, its cells written through the console API; there the kind
// plays no part and an attached sink takes plain text only.
#pragma once
#include <cstdint>
#include <string_view>

#include "host/waitable.h"

// What kind of terminal the output goes to.
struct TerminalKind {
    bool speaksEcma48 = false; // a terminal, and TERM is set and not dumb
    int rows = 25;
    int columns = 80;
    bool utf8 = true;
};

// Where the bytes go: one call for each update.
using TerminalSink = void (*)(std::string_view bytes);

// The program's output is standard output, whose kind is found out when the
// first output needs it. A test attaches a sink and a kind of its own; the
// output then starts afresh, as at the start of a run.
void TerminalOutputAttach(TerminalSink sink, const TerminalKind& kind);

// At the first clear screen of an interactive console: mirrors from now on
// where the terminal speaks ECMA-48, and clears it with the next update.
void TerminalOutputBegin();
bool TerminalIsMirroring();
// Sends what changed in the video buffer and puts the terminal's cursor at the
// console's. After a repaint request it forgets what the terminal shows, reads
// its size again and paints it all.
void TerminalUpdate();
// The same for cells stored without the console's cursor (the screen writer):
// the terminal's cursor is not brought back to the console's until the next
// TerminalUpdate, and is hidden meanwhile.
void TerminalUpdateCells();
// A TerminalUpdate that only moves the cursor may wait for the next update;
// this sends it, before the program waits. (The wait calls it.)
void TerminalOutputSettle();
// From a signal handler (async-signal-safe): the next update paints anew.
void TerminalRequestRepaint();
void TerminalBell();
// What to wait on while the terminal has not taken all of the mirror's
// output (writable once it takes more), else noWaitable; and the offer of
// the rest once it is.
Waitable TerminalOutputWaiting();
void TerminalOutputFlush();
// Plain output: the text in the colours of `attribute` where the terminal
// speaks ECMA-48 (then back to the terminal's own colours), else as it is;
// then a line break.
void TerminalPrintPlain(std::string_view text, uint8_t attribute);
// Leaves the terminal in its own colours and character set, cursor shown:
// the bytes are queued, and TerminalOutputDrain waits for the terminal to
// take them (a signal still ends the program at once).
void TerminalOutputEnd();
void TerminalOutputDrain();
// The same from a signal handler (async-signal-safe), with the cursor put at
// column 1 of the row below what the program drew. The bytes are offered for a
// bounded time only, so a terminal that does not read cannot hold a signal up.
void TerminalOutputEmergencyEnd();
