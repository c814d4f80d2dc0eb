// The command tail: what followed the program's name on the command line.
#pragma once
#include "core/basic_string.h"

// The arguments joined by single blanks, leading blanks cut, a-z upper-cased.
// A tail longer than a string can hold stops with "Out of string space".
BasicString CommandTail(int argc, const char* const* argv);
