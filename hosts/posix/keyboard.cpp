#include "host/keyboard.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "core/key_decoder.h"
#include "host/event_wait.h"
#include "hosts/posix/locale.h"

namespace {

struct KeyboardState {
    int descriptor = -1; // none until one is attached
    bool terminal = false;
    bool ended = false;
};
KeyboardState state;

// One byte of input; false when there is none to be had (ended or closed).
bool ReadByte(uint8_t& byte) {
    for (;;) {
        ssize_t n = read(state.descriptor, &byte, 1);
        if (n == 1) return true;
        if (n < 0 && errno == EINTR) continue;
        state.ended = true;
        return false;
    }
}

bool InputWithin(int milliseconds) {
    return AwaitEvent(ClockNow() + milliseconds * nanosecondsPerMillisecond, state.descriptor);
}

} // namespace

void KeyboardAttach(Waitable input, bool isTerminal) {
    state = KeyboardState{};
    state.descriptor = input;
    state.terminal = isTerminal;
}

BasicString PollKey() {
    if (state.descriptor < 0 || state.ended || !AwaitEvent(ClockNow(), state.descriptor)) return "";
    uint8_t byte;
    if (!ReadByte(byte)) return "";
    if (!state.terminal) return BasicString(1, static_cast<char>(byte));

    // Read only the bytes of this one key, so typeahead behind it stays for
    // the shell.
    KeyDecoder decoder;
    decoder.utf8 = LocaleIsUtf8();
    BasicString key;
    while (!KeyDecoderFeed(decoder, byte, key)) {
        if (!InputWithin(KeyDecoderPatienceMilliseconds(decoder)) || !ReadByte(byte))
            return KeyDecoderFlush(decoder);
    }
    return key;
}

void WaitForKey() {
    if (state.descriptor < 0) return;
    while (PollKey().empty() && !state.ended) AwaitEvent(forever, state.descriptor);
}

void DiscardTypeahead() {
    if (state.terminal) tcflush(state.descriptor, TCIFLUSH);
}
