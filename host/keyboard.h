// The keyboard: keys from a terminal in raw mode, or from the Windows
// console's input records.
#pragma once
#include "core/basic_string.h"
#include "host/waitable.h"

// Where keys come from: nowhere until the terminal session attaches the
// terminal (a test attaches an input of its own). On a terminal a key's
// bytes are decoded into the PC's key; other input gives one byte a key.
void KeyboardAttach(Waitable input, bool isTerminal);

// Never waits for a key: empty if none, else one character, or 0 and the scan
// code of an extended key. An escape sequence that has begun is read whole.
// Nothing is echoed.
BasicString PollKey();
// Waits until a key arrives and takes it (keeping tones and the screen going),
// without spinning; returns at once when there is no keyboard or it has ended.
void WaitForKey();
// Drops keys typed so far (the error stop waits for a fresh one).
void DiscardTypeahead();
