// Standard input and output under DOS: the console, or a file or device
// they were redirected to.
#pragma once
#include <string_view>

// Whether standard output is the console device (DOS's IOCTL says so).
bool StandardOutputIsScreen();
// Writes to standard output through DOS.
void StandardOutputWrite(std::string_view bytes);
// Whether standard input is the console's keyboard (DOS's IOCTL says so).
bool StandardInputIsKeyboard();
// One byte of standard input, or -1 where it has ended.
int StandardInputReadByte();
