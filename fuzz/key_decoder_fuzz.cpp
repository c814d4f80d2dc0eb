// Fuzzes the key decoder: any bytes, fed one at a time with flushes where a
// wait would have run out, must give well-formed keys and never overrun.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/key_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    KeyDecoder decoder;
    BasicString key;
    for (size_t i = 0; i < size; ++i) {
        // A 0xFF byte stands for "no further byte came in time".
        if (data[i] == 0xFF) {
            key = KeyDecoderFlush(decoder);
            if (key.empty()) continue;
        } else if (!KeyDecoderFeed(decoder, data[i], key)) {
            continue;
        }
        // A key is one character, or 0 and a scan code.
        if (key.empty() || key.size() > 2 || (key.size() == 2 && key[0] != '\0')) std::abort();
    }
    return 0;
}
