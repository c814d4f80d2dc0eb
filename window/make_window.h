// MAKEWIND: draws a framed box on the text screen, with a bracketed title, an
// optional growth out of its centre and an optional shadow.
#pragma once
#include <cstdint>

#include "core/basic_string.h"

// The four edges give the interior; the frame lies one cell outside it. Every
// argument is passed by reference: a style outside 0-4 is drawn blank and left
// 0; a shadow whose column (left - 3) is off the screen is not drawn and left
// 0; explode is 0 after every call. The cursor and colours stay as they were.
void MakeWindow(int16_t& top, int16_t& left, int16_t& bottom, int16_t& right, int16_t& style,
                int16_t& foreground, int16_t& background, int16_t& explode, int16_t& shadow,
                BasicString& title);

// Tests: the working strings, which a call leaves empty.
bool MakeWindowStringsEmpty();
