// The keyboard: keys from a terminal in raw mode, or bytes of a redirected input.
#pragma once
#include "console/core/basic_string.h"

// Where keys come from: standard input unless attached elsewhere. On a
// terminal a key's bytes are decoded into the PC's key; other input gives one
// byte a key. A test attaches a descriptor of its own.
void KeyboardAttach(int descriptor, bool isTerminal);
int KeyboardDescriptor();
bool KeyboardIsTerminal();

// Never waits for a key: empty if none, else one character, or 0 and the scan
// code of an extended key. An escape sequence that has begun is read whole.
// Nothing is echoed.
BasicString PollKey();
// Waits until a key arrives and takes it (keeping tones and the screen going),
// without spinning; returns at once when the keyboard has ended.
void WaitForKey();
// True once the keyboard has ended: no key can come any more.
bool KeyboardEnded();
// Drops keys typed so far (the error stop waits for a fresh one).
void DiscardTypeahead();
