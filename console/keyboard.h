// The keyboard: keys from a terminal in raw mode, or bytes of a redirected input.
#pragma once
#include "console/basic_string.h"

// Never waits for a key: empty if none, else one character, or 0 and the scan
// code of an extended key. An escape sequence that has begun is read whole.
// Nothing is echoed. When standard input has ended, the program ends here.
BasicString PollKey();
// Blocks until the keyboard has something (keeping tones and the screen going),
// so a key wait does not spin.
void AwaitKeyboard();
// Drops keys typed so far (the error stop waits for a fresh one).
void DiscardTypeahead();
