// Turns the bytes a terminal sends for one key press into the key the PC's
// keyboard would give: one character, or 0 and the scan code of an extended
// key. Escape sequences are read by their structure (CSI, SS3, the Linux
// console's ESC [ [ form, and rxvt's shifted and control forms), so a sequence
// of any length is always taken whole, to its final byte.
#pragma once
#include <cstdint>

#include "core/basic_string.h"

struct KeyDecoder {
    // Outside a UTF-8 locale every byte of 80h and above is a key of its own.
    bool utf8 = true;
    // The first bytes of the key: enough for every sequence that names one.
    // Bytes beyond them are still consumed, just not kept.
    uint8_t bytes[32];
    int length = 0;
    bool overlong = false;
    int utf8Remaining = 0;
};

// Feeds one byte. Returns true when the key is complete, with it in `key`;
// false while more bytes must come.
bool KeyDecoderFeed(KeyDecoder& decoder, uint8_t byte, BasicString& key);
// Called when no further byte came in time: a lone Esc is the Esc key; a cut
// off sequence is dropped as an unknown extended key. Empty where no key had
// begun.
BasicString KeyDecoderFlush(KeyDecoder& decoder);
// How long to wait for the next byte of a key that has begun: briefly after a
// lone Esc (it may be the Esc key itself), longer inside a sequence.
int KeyDecoderPatienceMilliseconds(const KeyDecoder& decoder);

// A lone Esc waits long enough for the rest of a key that a slow or busy
// link (ssh) delivers apart: tmux waits 500 ms, Vim 100 ms; gaps of 250 ms
// are seen. The Escape key itself ends the wait that much later.
constexpr int loneEscapeWaitMilliseconds = 300;
constexpr int sequenceWaitMilliseconds = 500;

// The PC's key for Alt with a character: the scan code of a letter or digit
// key as an extended key, else the character itself.
BasicString PcAltKey(uint8_t ascii);
// The PC's key for a character: its code page 437 code, or '?' where the code
// page has none.
BasicString PcKeyOfCodePoint(char32_t codePoint);
