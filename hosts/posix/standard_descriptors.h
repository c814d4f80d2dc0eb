// Standard input, output and error, as the program found them, on POSIX
// hosts (DOS opens a program's standard handles itself; on Windows a missing
// one is a null handle, and devices are opened by handle, never by number).
#pragma once

// A closed standard descriptor would be taken by the next file opened (the
// wake pipe, the sound device, the keyboard). Each closed one is opened on
// /dev/null: it reads as an ended input, and writes go nowhere.
void OpenClosedStandardDescriptors();
