// The terminal while the program shows an alert on it: the keyboard in raw
// mode, and the signal handlers that give the terminal back on every way out.
//
// The program takes the terminal only when it can use it: its output is a
// terminal and there is a keyboard, which is the controlling terminal (or a
// terminal handed over as standard input where there is none), with the
// program in its foreground. Standard input that is not a terminal is the
// caller's data and is never read.
#pragma once

// Takes the terminal where the console is interactive: the keyboard attached
// and raw (entered without flushing, so typeahead is kept), and the signal
// handlers. Returns whether the console is interactive. Safe to call again.
bool TerminalSessionBegin();
// Puts the keyboard back as it was found. Safe to call more than once.
void TerminalSessionEnd();
// Whether the program, continued in the background, waits to be the
// terminal's foreground again; and, once it is, the terminal taken back (its
// modes, and a repaint asked for). True when it was taken back.
bool TerminalSessionAwaitsForeground();
bool TerminalSessionTakeBack();

// True once a session has begun on an interactive console.
bool ConsoleIsInteractive();
