#include "host/terminal_output.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>

#include "core/screen_encoder.h"
#include "hosts/posix/locale.h"
#include "hosts/posix/terminal_descriptors.h"

namespace {

void WriteToStandardOutput(std::string_view bytes);

struct TerminalOutputState {
    TerminalSink sink = WriteToStandardOutput;
    // Standard output's kind is found out when first needed: whether it speaks
    // ECMA-48 for any output, its size and character set for a mirror.
    bool kindKnown = false;
    bool mirrorKindKnown = false;
    TerminalKind kind;
    bool mirroring = false;
    bool broken = false; // writes failed: the terminal is gone
    // A descriptor of the terminal's own that never blocks: the mirror's
    // updates and the signal handlers' bytes go through it.
    int ownDescriptor = -1;
    bool ownDescriptorIsKeyboard = false; // then the session closes it
    int keyboard = -1;
    // What the terminal has not taken yet of the mirror's updates, and where
    // each of them ends; the first may be partly sent.
    std::string pending;
    size_t pendingSent = 0;
    std::deque<size_t> updateEnds;
    // The console's cursor moved and the terminal's has not yet.
    bool cursorDue = false;
};

TerminalOutputState terminal;
volatile sig_atomic_t repaintRequested = 0;
// The row a signal handler leaves the cursor on (one past the terminal's
// last: its last, then a line feed), and whether the ASCII set must be put
// back.
volatile sig_atomic_t emergencyRow = 1;
volatile sig_atomic_t emergencyRows = 25;
volatile sig_atomic_t lineDrawingUsed = 0;

// The terminal's own colours, a visible cursor and, where the line-drawing
// set was used, the ASCII set (Emacs's terminal takes a needless one for a
// move). Its ESC also ends any sequence a write was cut off in (every ECMA-48
// parser starts a new sequence at ESC), where CAN would be drawn as a glyph by
// some.
constexpr char resetBytes[] = "\x1b[0m\x1b[?25h";
constexpr char asciiSetBytes[] = "\x1b(B";

// How long a signal handler offers its bytes to a terminal that takes none.
constexpr long emergencyBudgetMilliseconds = 300;

// A terminal left non-blocking by an earlier program answers EAGAIN when it
// is full: that means wait until it is writable, not that it is gone. Signals
// stay deliverable throughout, so one that ends the program is never held up.
void WriteToStandardOutput(std::string_view bytes) {
    if (terminal.broken) return;
    while (!bytes.empty()) {
        ssize_t n = write(STDOUT_FILENO, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd writable{STDOUT_FILENO, POLLOUT, 0};
            if (poll(&writable, 1, -1) >= 0 && !(writable.revents & (POLLERR | POLLHUP | POLLNVAL)))
                continue;
            if (errno == EINTR) continue;
        }
        terminal.broken = true;
        return;
    }
}

void WriteAll(std::string_view bytes) {
    terminal.sink(bytes);
}

// Offers the terminal what it has not taken, as much as it takes now.
void FlushPending() {
    int fd = terminal.ownDescriptor;
    while (terminal.pendingSent < terminal.pending.size() && !terminal.broken) {
        ssize_t n = write(fd, terminal.pending.data() + terminal.pendingSent,
                          terminal.pending.size() - terminal.pendingSent);
        if (n > 0) {
            terminal.pendingSent += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        terminal.broken = true;
    }
    while (!terminal.updateEnds.empty() && terminal.updateEnds.front() <= terminal.pendingSent)
        terminal.updateEnds.pop_front();
    if (terminal.updateEnds.empty() || terminal.broken) {
        terminal.pending.clear();
        terminal.pendingSent = 0;
        terminal.updateEnds.clear();
    }
}

// The mirror's output never blocks: what a slow or stalled terminal does not
// take now waits in order, and the program goes on with its tones and keys.
// (An attached sink takes everything at once.)
void Send(std::string_view bytes) {
    if (terminal.sink != WriteToStandardOutput || terminal.ownDescriptor < 0)
        return WriteAll(bytes);
    if (terminal.broken) return;
    terminal.pending.append(bytes);
    terminal.updateEnds.push_back(terminal.pending.size());
    FlushPending();
}

// A repaint paints everything anew: of what waits, only the rest of the
// update the terminal is in the middle of is still worth sending.
void DropUnsentUpdates() {
    if (terminal.updateEnds.empty()) return;
    size_t keep = terminal.pendingSent > 0 ? terminal.updateEnds.front() : 0;
    terminal.pending.resize(keep);
    terminal.updateEnds.clear();
    if (keep > 0) terminal.updateEnds.push_back(keep); // else nothing was sent of it
}

// Standard output's size; what it was where that cannot be read.
void ReadTerminalSize() {
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
        terminal.kind.rows = size.ws_row;
        terminal.kind.columns = size.ws_col;
    }
}

bool TerminalSpeaksEcma48() {
    const char* term = std::getenv("TERM");
    return term != nullptr && *term != '\0' && std::strcmp(term, "dumb") != 0;
}

// Whether standard output speaks ECMA-48 is all plain output needs to know;
// the size and character set matter only to a mirror.
void KnowKind() {
    if (terminal.kindKnown) return;
    terminal.kindKnown = true;
    terminal.kind.speaksEcma48 = isatty(STDOUT_FILENO) && TerminalSpeaksEcma48();
}

// The terminal opened anew, so it can be made non-blocking without touching
// the description the shell shares.
void OpenOwnDescriptor() {
    if (terminal.ownDescriptor >= 0) return;
    const char* name = ttyname(STDOUT_FILENO);
    if (name) terminal.ownDescriptor = open(name, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (terminal.ownDescriptor >= 0 || terminal.keyboard < 0) return;
    // No descriptor to spare: the keyboard's is an open of the session's own,
    // so making it non-blocking touches nothing the shell shares (its reads
    // come only after poll says a byte is there).
    // (The keyboard is the controlling terminal; standard output is that
    // terminal where it is one whose session is the process's.)
    if (tcgetsid(STDOUT_FILENO) != getsid(0) || tcgetsid(terminal.keyboard) != getsid(0)) return;
    int flags = fcntl(terminal.keyboard, F_GETFL);
    if (flags < 0 || fcntl(terminal.keyboard, F_SETFL, flags | O_NONBLOCK) != 0) return;
    terminal.ownDescriptor = terminal.keyboard;
    terminal.ownDescriptorIsKeyboard = true;
}

long MonotonicMilliseconds() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000L + now.tv_nsec / 1'000'000;
}

// Async-signal-safe: writes what the terminal takes until the budget is spent
// (a budget of 0: one try). Returns how many bytes it took.
size_t WriteBounded(int fd, const char* bytes, size_t length, long budgetMilliseconds) {
    long deadline = MonotonicMilliseconds() + budgetMilliseconds;
    size_t taken = 0;
    while (taken < length) {
        ssize_t n = write(fd, bytes + taken, length - taken);
        if (n > 0) {
            taken += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        long left = deadline - MonotonicMilliseconds();
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK) || left <= 0) break;
        pollfd writable{fd, POLLOUT, 0};
        poll(&writable, 1, static_cast<int>(left));
    }
    return taken;
}

ScreenGeometry Geometry() {
    return {terminal.kind.rows, terminal.kind.columns, terminal.kind.utf8};
}

} // namespace

void TerminalOutputAttach(TerminalSink sink, const TerminalKind& kind) {
    if (terminal.ownDescriptor >= 0 && !terminal.ownDescriptorIsKeyboard)
        close(terminal.ownDescriptor);
    terminal = TerminalOutputState{};
    terminal.sink = sink;
    terminal.kind = kind;
    terminal.kindKnown = true;
    terminal.mirrorKindKnown = true;
    repaintRequested = 0;
    emergencyRow = 1;
    lineDrawingUsed = 0;
}

void TerminalOutputOfferKeyboard(int keyboard) {
    terminal.keyboard = keyboard;
}

void TerminalOutputBegin() {
    KnowKind();
    if (!terminal.kind.speaksEcma48) return;
    if (!terminal.mirrorKindKnown) {
        terminal.mirrorKindKnown = true;
        terminal.kind.utf8 = LocaleIsUtf8();
        ReadTerminalSize();
    }
    terminal.mirroring = true;
    OpenOwnDescriptor();
    ScreenEncoderForget(Geometry());
}

bool TerminalIsMirroring() {
    return terminal.mirroring;
}

void TerminalRequestRepaint() {
    repaintRequested = 1;
}

namespace {

// The cells go out at once; the cursor's placement waits for the next wait
// (or the end), so placements in a row go out as one, and cells stored
// behind the cursor's back leave it hidden until then.
void Update(bool placeCursor) {
    if (!terminal.mirroring) return;
    if (repaintRequested) {
        repaintRequested = 0;
        ReadTerminalSize();
        ScreenEncoderForget(Geometry());
        DropUnsentUpdates();
    }
    std::string out = ScreenEncoderCells();
    if (placeCursor)
        terminal.cursorDue = true;
    else if (!out.empty())
        out += ScreenEncoderHideCursor();
    emergencyRow = ScreenEncoderRowBelowDrawing();
    emergencyRows = terminal.kind.rows;
    lineDrawingUsed = ScreenEncoderUsedLineDrawing();
    if (!out.empty()) Send(out);
}

} // namespace

void TerminalUpdate() {
    Update(true);
}

void TerminalUpdateCells() {
    Update(false);
}

void TerminalOutputSettle() {
    if (!terminal.mirroring) return;
    if (repaintRequested) Update(false);
    if (!terminal.cursorDue) return;
    terminal.cursorDue = false;
    std::string out = ScreenEncoderCursor();
    if (!out.empty()) Send(out);
}

// In its turn after what the terminal has still to take; in plain output,
// at once (Send writes straight through there).
void TerminalBell() {
    Send("\a");
}

Waitable TerminalOutputWaiting() {
    return terminal.pending.empty() ? noWaitable : terminal.ownDescriptor;
}

void TerminalOutputFlush() {
    FlushPending();
}

// The no-color.org convention: NO_COLOR set and not empty asks for plain
// lines without colours. (The alert's box keeps its colours: they are its
// level.)
bool NoColourAsked() {
    const char* value = std::getenv("NO_COLOR");
    return value != nullptr && *value != '\0';
}

void TerminalPrintPlain(std::string_view text, uint8_t attribute) {
    KnowKind();
    std::string out;
    if (!text.empty() && terminal.kind.speaksEcma48 && !NoColourAsked()) {
        out = "\x1b[" + SgrParametersOf(attribute) + "m";
        out += text;
        out += "\x1b[0m";
    } else {
        out = text;
    }
    out += '\n';
    WriteAll(out);
}

void TerminalOutputEnd() {
    if (!terminal.mirroring) return;
    TerminalUpdateCells();
    // The cursor where the console has it, then below the drawing if it is
    // not there already; the reset shows it.
    terminal.cursorDue = false;
    std::string end = ScreenEncoderCursor(false);
    end += ScreenEncoderLeave();
    end += resetBytes;
    if (ScreenEncoderUsedLineDrawing()) end += asciiSetBytes;
    Send(end);
    ScreenEncoderAfterReset();
}

void TerminalOutputDrain() {
    while (!terminal.pending.empty()) {
        pollfd writable{terminal.ownDescriptor, POLLOUT, 0};
        if (poll(&writable, 1, -1) < 0 && errno != EINTR) break;
        if (writable.revents & (POLLERR | POLLHUP | POLLNVAL)) break;
        FlushPending();
    }
}

void TerminalOutputEmergencyEnd() {
    if (!terminal.mirroring || terminal.ownDescriptor < 0) return;
    int fd = terminal.ownDescriptor;
    // What the program has not handed to the terminal yet waits in its own
    // queue and is simply never sent. What the terminal already holds (the
    // program's earlier updates, and anything another program wrote) is not
    // the program's to drop: the reset follows it.
    char bytes[sizeof resetBytes + sizeof asciiSetBytes + 16];
    size_t length = 0;
    auto append = [&bytes, &length](const char* text) {
        while (*text) bytes[length++] = *text++;
    };
    append(resetBytes);
    if (lineDrawingUsed) append(asciiSetBytes);
    append("\x1b[");
    int row = emergencyRow > emergencyRows ? emergencyRows : emergencyRow;
    char digits[8];
    int count = 0;
    do digits[count++] = static_cast<char>('0' + row % 10);
    while ((row /= 10) > 0 && count < 7);
    while (count > 0) bytes[length++] = digits[--count];
    bytes[length++] = 'H';
    // Where the drawing reaches the last row, a line feed makes the line.
    if (emergencyRow > emergencyRows) bytes[length++] = '\n';
    size_t taken = WriteBounded(fd, bytes, length, emergencyBudgetMilliseconds);
    if (taken > 0) {
        WriteBounded(fd, bytes + taken, length - taken, emergencyBudgetMilliseconds);
        return;
    }
    // Nothing taken for the whole budget: the terminal's output is suspended
    // (Ctrl-S, a frozen window), or it holds all it can and nobody reads. A
    // suspended terminal takes the reset once resumed, and the suspension is
    // put back as the user left it; a full one was not suspended and is left
    // so. (Had the reader come back just then, the reset would have gone
    // through in the budget already.)
    tcflow(fd, TCOON);
    taken = WriteBounded(fd, bytes, length, 0);
    if (taken == 0) return;
    WriteBounded(fd, bytes + taken, length - taken, emergencyBudgetMilliseconds);
    tcflow(fd, TCOOFF);
}
