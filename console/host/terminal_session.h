// The terminal while the program shows an alert on it: the keyboard in raw
// mode, and the signal handlers that give the terminal back on every way out.
#pragma once

// Takes the terminal: raw mode on a terminal keyboard (entered without
// flushing, so typeahead is kept) and the signal handlers. Safe to call more
// than once.
void TerminalSessionBegin();
// Puts the keyboard back as it was found. Safe to call more than once.
void TerminalSessionEnd();

// Both standard input and standard output are the terminal.
bool ConsoleIsInteractive();
