// The terminal's modes while the program owns it: raw keyboard from the first
// clear screen until the program ends, and the signal handlers that give the
// terminal back on every way out.
#pragma once
#include <csignal>

// At the first clear screen: raw mode on a terminal keyboard (entered without
// flushing, so typeahead is kept) and the signal handlers.
void TerminalSessionBegin();
// Puts the keyboard back as it was found. Safe to call more than once.
void TerminalSessionEnd();

// Both standard input and standard output are the terminal.
bool ConsoleIsInteractive();
bool KeyboardIsTerminal();

// A descriptor that becomes readable when a signal wants the main loop's
// attention (a resize, a continue); -1 before the session begins.
int SignalWakeDescriptor();
// True once after a resize or a continue: the terminal must be painted anew.
bool TakeRepaintRequest();

// Holds off the handled signals around a write to the terminal.
void BlockTerminalSignals(sigset_t* old);
void RestoreSignalMask(const sigset_t* old);
