// Turns the bytes a terminal sends for one key press into the key the PC's
// keyboard would give: one character, or 0 and the scan code of an extended
// key. Escape sequences are read by their structure (CSI, SS3, and the Linux
// console's ESC [ [ form), so a sequence is always taken whole.
#pragma once
#include <cstdint>

#include "console/basic_string.h"

struct KeyDecoder {
    uint8_t bytes[32];
    int length = 0;
    int utf8Remaining = 0;
};

// Feeds one byte. Returns true when the key is complete, with it in `key`.
bool KeyDecoderFeed(KeyDecoder& decoder, uint8_t byte, BasicString& key);
// Called when no further byte came in time: a lone Esc is the Esc key; a cut
// off sequence is dropped as an unknown extended key.
BasicString KeyDecoderFlush(KeyDecoder& decoder);
// True while the bytes so far are the start of a sequence (more must come).
bool KeyDecoderInSequence(const KeyDecoder& decoder);
