// Standard output as a device: whether it is an interactive terminal that
// takes ECMA-48 sequences, its size, and the writes. The terminal output
// decides what to send; this is where it goes.
#pragma once
#include <cstddef>
#include <string_view>

// Standard output is a terminal that takes ECMA-48 sequences: on POSIX hosts
// a terminal whose TERM is set and not dumb, on Windows a console that turns
// on virtual terminal processing.
bool TerminalDeviceSpeaksEcma48();
// Whether the terminal takes its glyphs as UTF-8.
bool TerminalDeviceUsesUtf8();
// The terminal's size; false where it cannot be read.
bool TerminalDeviceSize(int& rows, int& columns);
// Writes all of `bytes`, waiting while the terminal is full. After a failed
// write (the terminal is gone) it writes nothing more.
void TerminalDeviceWrite(std::string_view bytes);
// Readies the way a signal handler writes (before any handler needs it).
void TerminalDeviceOpenEmergency();
// From a signal handler (async-signal-safe): offers the bytes for a bounded
// time, so a terminal that does not read cannot hold the program up.
void TerminalDeviceEmergencyWrite(const char* bytes, size_t length);
// Gives back the device's modes as the program found them (async-signal-safe).
void TerminalDeviceRestore();
// Forgets what was found out, as at the start of a run.
void TerminalDeviceReset();
