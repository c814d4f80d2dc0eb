#include "console/host/terminal_output.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/core/code_page_437.h"
#include "console/core/video_buffer.h"
#include "console/host/locale.h"

namespace {

// What a cell of the terminal shows, as a key that compares equal when the
// two look the same: a blank shows its colours but never blinks.
using CellLook = int32_t;
constexpr CellLook lookDefaultBlank = -1; // cleared in the terminal's own colours

CellLook LookOf(uint8_t code, uint8_t attribute) {
    if (Cp437IsBlank(code)) return (' ' << 8) | (attribute & 0x7F);
    return (code << 8) | attribute;
}

// The terminal's pen as last sent; -1 where unknown.
struct Pen {
    int foreground = -1;
    int background = -1;
    int blink = -1;
};

// Pen values: a colour, or one of these.
constexpr int penUnknown = -1;
constexpr int penDefault = -2; // the terminal's own colour, after SGR 0

enum class CharacterSet { Unknown, Ascii, DecGraphics };

void WriteToStandardOutput(std::string_view bytes);

struct TerminalCopy {
    TerminalSink sink = WriteToStandardOutput;
    // Standard output's kind is found out when first needed: whether it speaks
    // ECMA-48 for any output, its size and character set for a mirror.
    bool kindKnown = false;
    bool mirrorKindKnown = false;
    TerminalKind kind;
    bool mirroring = false;
    bool clearPending = false;
    bool broken = false; // writes failed: the terminal is gone
    bool plainLineOpen = false;
    CellLook shown[screenRows * screenColumns];
    Pen pen;
    CharacterSet characterSet = CharacterSet::Unknown;
    int cursorRow = 0; // 0: unknown
    int cursorColumn = 0;
    // For signal handlers: a descriptor of the terminal's own that never blocks.
    int emergencyDescriptor = -1;
};

TerminalCopy terminal;
volatile sig_atomic_t repaintRequested = 0;
// The row a signal handler leaves the cursor on.
volatile sig_atomic_t emergencyRow = 1;

// The PC's colour order (blue first) to ANSI's (red first).
constexpr int ansiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// CAN ends any sequence a write was cut off in; then the terminal's own
// colours, character set and a visible cursor.
constexpr char resetBytes[] = "\x1b[0m\x1b(B\x1b[?25h";
constexpr char emergencyStart[] = "\x18\x1b[0m\x1b(B\x1b[?25h\x1b[";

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

void AppendNumber(std::string& out, int n) {
    out += std::to_string(n);
}

void AppendCsi(std::string& out, int n, char final) {
    out += "\x1b[";
    if (n != 1) AppendNumber(out, n);
    out += final;
}

void MoveCursor(std::string& out, int row, int column) {
    if (terminal.cursorRow == row && terminal.cursorColumn == column) return;
    std::string absolute = "\x1b[";
    if (row != 1 || column != 1) {
        AppendNumber(absolute, row);
        absolute += ';';
        AppendNumber(absolute, column);
    }
    absolute += 'H';
    if (terminal.cursorRow == row && terminal.cursorColumn > 0 && column > terminal.cursorColumn) {
        std::string forward;
        AppendCsi(forward, column - terminal.cursorColumn, 'C');
        if (forward.size() < absolute.size()) absolute = forward;
    }
    out += absolute;
    terminal.cursorRow = row;
    terminal.cursorColumn = column;
}

int ForegroundParameter(int colour) {
    return colour < 8 ? 30 + ansiColour[colour] : 90 + ansiColour[colour - 8];
}

// Sets the pen, sending only what differs from the pen the terminal has.
void SetPen(std::string& out, int foreground, int background, int blink) {
    Pen& pen = terminal.pen;
    std::string params;
    auto add = [&params](int p) {
        if (!params.empty()) params += ';';
        AppendNumber(params, p);
    };
    if (pen.foreground == penUnknown || pen.background == penUnknown || pen.blink == penUnknown) {
        params = "0";
        pen = Pen{penDefault, penDefault, 0};
    }
    if (foreground != pen.foreground) {
        add(ForegroundParameter(foreground));
        pen.foreground = foreground;
    }
    if (background != pen.background) {
        add(40 + ansiColour[background]);
        pen.background = background;
    }
    if (blink != pen.blink) {
        add(blink ? 5 : 25);
        pen.blink = blink;
    }
    if (!params.empty()) out += "\x1b[" + params + "m";
}

void SetCharacterSet(std::string& out, CharacterSet wanted) {
    if (terminal.characterSet == wanted) return;
    out += wanted == CharacterSet::DecGraphics ? "\x1b(0" : "\x1b(B";
    terminal.characterSet = wanted;
}

void AppendGlyph(std::string& out, uint8_t code) {
    if (terminal.kind.utf8) {
        out += Cp437Utf8(code);
        return;
    }
    char dec = Cp437DecGraphics(code);
    if (dec) {
        SetCharacterSet(out, CharacterSet::DecGraphics);
        out += dec;
    } else {
        SetCharacterSet(out, CharacterSet::Ascii);
        out += Cp437AsciiStandIn(code);
    }
}

// Each changed cell is written with its own pen: a blank in its colours,
// never blinking (a blinking blank shows as a block on some terminals).
void ComposeRow(std::string& out, int row, int visibleColumns) {
    const uint8_t* cells = &videoBuffer[(row - 1) * screenColumns * 2];
    CellLook* shown = &terminal.shown[(row - 1) * screenColumns];
    for (int column = 1; column <= visibleColumns; ++column) {
        uint8_t code = cells[(column - 1) * 2];
        uint8_t attribute = cells[(column - 1) * 2 + 1];
        CellLook look = LookOf(code, attribute);
        if (look == shown[column - 1]) continue;
        MoveCursor(out, row, column);
        int foreground = attribute & 15, background = (attribute >> 4) & 7;
        if (Cp437IsBlank(code)) {
            SetPen(out, foreground, background, 0);
            out += ' '; // a blank in either character set
        } else {
            SetPen(out, foreground, background, attribute >> 7);
            AppendGlyph(out, code);
        }
        shown[column - 1] = look;
        // After the last column the terminal's cursor waits to wrap: position unknown.
        if (column == terminal.kind.columns)
            terminal.cursorRow = 0;
        else
            ++terminal.cursorColumn;
    }
}

// Where a signal leaves the cursor: column 1 of the row below the last one
// the program has drawn on, as the normal end does.
void NoteEmergencyRow(int visibleRows) {
    int row = screenRows;
    auto blankRow = [](int r) {
        for (int column = 0; column < screenColumns; ++column)
            if (!Cp437IsBlank(videoBuffer[((r - 1) * screenColumns + column) * 2])) return false;
        return true;
    };
    while (row > 0 && blankRow(row)) --row;
    int below = row + 1;
    emergencyRow = below < visibleRows ? below : visibleRows;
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
void OpenEmergencyDescriptor() {
    if (terminal.emergencyDescriptor >= 0) return;
    const char* name = ttyname(STDOUT_FILENO);
    if (name)
        terminal.emergencyDescriptor = open(name, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

void ForgetTerminal() {
    for (CellLook& look : terminal.shown) look = lookDefaultBlank;
    terminal.pen = Pen{};
    terminal.characterSet = CharacterSet::Unknown;
    terminal.cursorRow = 0;
    terminal.clearPending = true;
}

std::string ComposeUpdate() {
    std::string out;
    if (terminal.clearPending) {
        // Clear in the terminal's own colours; the mirror then paints its cells.
        out += "\x1b[0m\x1b[H\x1b[2J";
        terminal.pen = Pen{penDefault, penDefault, 0};
        terminal.cursorRow = 1;
        terminal.cursorColumn = 1;
        terminal.clearPending = false;
    }
    int visibleRows = terminal.kind.rows < screenRows ? terminal.kind.rows : screenRows;
    int visibleColumns =
        terminal.kind.columns < screenColumns ? terminal.kind.columns : screenColumns;
    for (int row = 1; row <= visibleRows; ++row) ComposeRow(out, row, visibleColumns);
    int row = video.cursorRow < visibleRows ? video.cursorRow : visibleRows;
    int column = video.cursorColumn < visibleColumns ? video.cursorColumn : visibleColumns;
    MoveCursor(out, row, column);
    NoteEmergencyRow(visibleRows);
    return out;
}

long MonotonicMilliseconds() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000L + now.tv_nsec / 1'000'000;
}

// Async-signal-safe: writes what the terminal takes until the budget is spent.
void WriteBounded(int fd, const char* bytes, size_t length, long budgetMilliseconds) {
    long deadline = MonotonicMilliseconds() + budgetMilliseconds;
    while (length > 0) {
        ssize_t n = write(fd, bytes, length);
        if (n > 0) {
            bytes += n;
            length -= static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        long left = deadline - MonotonicMilliseconds();
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK) || left <= 0) return;
        pollfd writable{fd, POLLOUT, 0};
        poll(&writable, 1, static_cast<int>(left));
    }
}

} // namespace

void TerminalOutputAttach(TerminalSink sink, const TerminalKind& kind) {
    if (terminal.emergencyDescriptor >= 0) close(terminal.emergencyDescriptor);
    terminal = TerminalCopy{};
    terminal.sink = sink;
    terminal.kind = kind;
    terminal.kindKnown = true;
    terminal.mirrorKindKnown = true;
    repaintRequested = 0;
    emergencyRow = 1;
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
    OpenEmergencyDescriptor();
    ForgetTerminal();
}

bool TerminalIsMirroring() {
    return terminal.mirroring;
}

void TerminalRequestRepaint() {
    repaintRequested = 1;
}

void TerminalUpdate() {
    if (!terminal.mirroring) return;
    if (repaintRequested) {
        repaintRequested = 0;
        ReadTerminalSize();
        ForgetTerminal();
    }
    std::string out = ComposeUpdate();
    if (!out.empty()) WriteAll(out);
}

void TerminalBell() {
    WriteAll("\a");
}

void TerminalPrintPlain(std::string_view text, uint8_t attribute, bool lineBreak) {
    KnowKind();
    std::string out;
    if (!text.empty() && terminal.kind.speaksEcma48) {
        out = "\x1b[" + std::to_string(ForegroundParameter(attribute & 15)) + ";" +
              std::to_string(40 + ansiColour[(attribute >> 4) & 7]) +
              (attribute & 0x80 ? ";5m" : "m");
        out += text;
        out += "\x1b[0m";
    } else {
        out = text;
    }
    if (lineBreak) out += '\n';
    if (out.empty()) return;
    terminal.plainLineOpen = out.back() != '\n';
    WriteAll(out);
}

void TerminalStartPlainLine() {
    if (terminal.plainLineOpen) TerminalPrintPlain("", 0, true);
}

void TerminalOutputEnd() {
    if (!terminal.mirroring) return;
    TerminalUpdate();
    WriteAll(resetBytes);
    terminal.pen = Pen{};
    terminal.characterSet = CharacterSet::Ascii;
}

void TerminalOutputEmergencyEnd() {
    if (!terminal.mirroring || terminal.emergencyDescriptor < 0) return;
    char bytes[sizeof emergencyStart + 8];
    size_t length = sizeof emergencyStart - 1;
    std::memcpy(bytes, emergencyStart, length);
    int row = emergencyRow;
    char digits[8];
    int count = 0;
    do digits[count++] = static_cast<char>('0' + row % 10);
    while ((row /= 10) > 0 && count < 7);
    while (count > 0) bytes[length++] = digits[--count];
    bytes[length++] = 'H';
    WriteBounded(terminal.emergencyDescriptor, bytes, length, emergencyBudgetMilliseconds);
}
