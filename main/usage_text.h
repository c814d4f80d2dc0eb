// What the program says when asked about itself rather than the drive.
#pragma once
#include "core/basic_string.h"

enum class CommandRequest { Measure, Help, Version };

// The command tail (already upper-cased) as a request: exactly "--HELP" or
// "/?" asks for help, exactly "--VERSION" for the version; every other tail,
// the empty one included, measures the drive.
CommandRequest RequestOfCommandTail(const BasicString& commandTail);
// The lines printed for a request other than Measure, one at a time.
int RequestTextLineCount(CommandRequest request);
const char* RequestTextLine(CommandRequest request, int index);
