#include "console/keyboard.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "console/end_program.h"
#include "console/event_wait.h"
#include "console/key_decoder.h"
#include "console/locale.h"
#include "console/terminal_modes.h"

namespace {

// One byte of standard input; the program ends when there is none to be had.
uint8_t ReadByte() {
    uint8_t byte = 0;
    for (;;) {
        ssize_t n = read(STDIN_FILENO, &byte, 1);
        if (n == 1) return byte;
        if (n < 0 && errno == EINTR) continue;
        EndProgram(); // end of input, or input closed
    }
}

bool InputWithin(int milliseconds) {
    return AwaitEvent(ClockNow() + milliseconds * nanosecondsPerMillisecond, true);
}

} // namespace

BasicString PollKey() {
    TerminalSessionBegin();
    if (!AwaitEvent(ClockNow(), true)) return "";
    if (!KeyboardIsTerminal()) return BasicString(1, static_cast<char>(ReadByte()));

    // Read only the bytes of this one key, so typeahead behind it stays for
    // the shell.
    KeyDecoder decoder;
    decoder.utf8 = LocaleIsUtf8();
    BasicString key;
    for (;;) {
        if (KeyDecoderFeed(decoder, ReadByte(), key)) return key;
        if (!InputWithin(KeyDecoderPatienceMilliseconds(decoder))) return KeyDecoderFlush(decoder);
    }
}

void AwaitKeyboard() {
    AwaitEvent(forever, true);
}

void DiscardTypeahead() {
    if (KeyboardIsTerminal()) tcflush(STDIN_FILENO, TCIFLUSH);
}
