// Standard output under DOS: the screen, or a file or device it was
// redirected to.
#pragma once
#include <string_view>

// Whether standard output is the console device (DOS's IOCTL says so).
bool StandardOutputIsScreen();
// Writes to standard output through DOS.
void StandardOutputWrite(std::string_view bytes);
