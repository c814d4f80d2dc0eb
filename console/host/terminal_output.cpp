#include "console/host/terminal_output.h"

#include <sys/ioctl.h>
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
// two look the same: a blank shows only its background.
using CellLook = int32_t;
constexpr CellLook lookDefaultBlank = -1; // cleared in the terminal's own colours
constexpr CellLook lookUnknown = -2;

CellLook LookOf(uint8_t code, uint8_t attribute) {
    if (Cp437IsBlank(code)) return (' ' << 8) | (attribute & 0x70);
    return (code << 8) | attribute;
}

// The terminal's pen as last sent; -1 where unknown.
struct Pen {
    int foreground = -1;
    int background = -1;
    int blink = -1;
};

enum class CharacterSet { Unknown, Ascii, DecGraphics };

void WriteToStandardOutput(std::string_view bytes);

struct TerminalCopy {
    TerminalSink sink = WriteToStandardOutput;
    bool kindKnown = false; // standard output's kind is found out on first use
    TerminalKind kind;
    bool mirroring = false;
    bool clearPending = false;
    bool usedDecGraphics = false;
    bool broken = false; // writes failed: the terminal is gone
    bool plainLineOpen = false;
    CellLook shown[screenRows * screenColumns];
    Pen pen;
    CharacterSet characterSet = CharacterSet::Unknown;
    int cursorRow = 0; // 0: unknown
    int cursorColumn = 0;
};

TerminalCopy terminal;
volatile sig_atomic_t repaintRequested = 0;

// The PC's colour order (blue first) to ANSI's (red first).
constexpr int ansiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr char emergencyEnd[] = "\x1b[0m\x1b(B\x1b[?25h";

// No handler may write its own bytes into the middle of an escape sequence:
// asynchronous signals wait while a write is under way.
void WriteToStandardOutput(std::string_view bytes) {
    if (terminal.broken) return;
    sigset_t all, old;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &old);
    while (!bytes.empty()) {
        ssize_t n = write(STDOUT_FILENO, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            terminal.broken = true;
            break;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    sigprocmask(SIG_SETMASK, &old, nullptr);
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

// Pen values: a colour, or one of these.
constexpr int penUnknown = -1;
constexpr int penDefault = -2; // the terminal's own colour, after SGR 0
constexpr int penKeep = -3;    // the caller does not care (a blank's foreground)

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
    if (foreground != penKeep && foreground != pen.foreground) {
        add(foreground < 8 ? 30 + ansiColour[foreground] : 90 + ansiColour[foreground - 8]);
        pen.foreground = foreground;
    }
    if (background != pen.background) {
        add(40 + ansiColour[background]);
        pen.background = background;
    }
    if (blink != penKeep && blink != pen.blink) {
        add(blink ? 5 : 25);
        pen.blink = blink;
    }
    if (!params.empty()) out += "\x1b[" + params + "m";
}

void SetCharacterSet(std::string& out, CharacterSet wanted) {
    if (terminal.characterSet == wanted) return;
    out += wanted == CharacterSet::DecGraphics ? "\x1b(0" : "\x1b(B";
    terminal.characterSet = wanted;
    if (wanted == CharacterSet::DecGraphics) terminal.usedDecGraphics = true;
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

// Runs of blanks at least this long are erased (ECH) rather than written.
constexpr int eraseRunMinimum = 5;

void ComposeRow(std::string& out, int row, int visibleColumns) {
    const uint8_t* cells = &videoBuffer[(row - 1) * screenColumns * 2];
    CellLook* shown = &terminal.shown[(row - 1) * screenColumns];
    int column = 1;
    while (column <= visibleColumns) {
        uint8_t code = cells[(column - 1) * 2];
        uint8_t attribute = cells[(column - 1) * 2 + 1];
        CellLook look = LookOf(code, attribute);
        if (look == shown[column - 1]) {
            ++column;
            continue;
        }
        int background = (attribute >> 4) & 7;
        if (Cp437IsBlank(code)) {
            int run = 1;
            while (column + run <= visibleColumns &&
                   LookOf(cells[(column + run - 1) * 2], cells[(column + run - 1) * 2 + 1]) == look)
                ++run;
            if (run >= eraseRunMinimum) {
                MoveCursor(out, row, column);
                SetPen(out, penKeep, background, penKeep);
                AppendCsi(out, run, 'X');
                for (int i = 0; i < run; ++i) shown[column - 1 + i] = look;
                column += run;
                continue;
            }
            MoveCursor(out, row, column);
            SetPen(out, penKeep, background, penKeep);
            out += ' '; // a blank in either character set
        } else {
            MoveCursor(out, row, column);
            SetPen(out, attribute & 15, background, attribute >> 7);
            AppendGlyph(out, code);
        }
        shown[column - 1] = look;
        // After the last column the terminal's cursor waits to wrap: position unknown.
        if (column == terminal.kind.columns)
            terminal.cursorRow = 0;
        else
            ++terminal.cursorColumn;
        ++column;
    }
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

void KnowKind() {
    if (terminal.kindKnown) return;
    terminal.kindKnown = true;
    terminal.kind.speaksEcma48 = isatty(STDOUT_FILENO) && TerminalSpeaksEcma48();
    if (!terminal.kind.speaksEcma48) return;
    terminal.kind.utf8 = LocaleIsUtf8();
    ReadTerminalSize();
}

void ForgetTerminal() {
    for (CellLook& look : terminal.shown) look = lookDefaultBlank;
    terminal.pen = Pen{};
    terminal.characterSet = CharacterSet::Unknown;
    terminal.cursorRow = 0;
    terminal.clearPending = true;
}

} // namespace

void TerminalOutputAttach(TerminalSink sink, const TerminalKind& kind) {
    terminal = TerminalCopy{};
    terminal.sink = sink;
    terminal.kind = kind;
    terminal.kindKnown = true;
    repaintRequested = 0;
}

void TerminalOutputBegin() {
    KnowKind();
    if (!terminal.kind.speaksEcma48) return;
    terminal.mirroring = true;
    ForgetTerminal();
}

bool TerminalIsMirroring() {
    return terminal.mirroring;
}

static std::string ComposeUpdate() {
    std::string out;
    if (!terminal.mirroring) return out;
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
    return out;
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

void TerminalWritePlain(std::string_view bytes) {
    if (bytes.empty()) return;
    KnowKind();
    terminal.plainLineOpen = bytes.back() != '\n';
    WriteAll(bytes);
}

void TerminalStartPlainLine() {
    if (terminal.plainLineOpen) TerminalWritePlain("\n");
}

void TerminalOutputEnd() {
    if (!terminal.mirroring) return;
    TerminalUpdate();
    WriteAll(emergencyEnd);
    terminal.pen = Pen{};
    terminal.characterSet = CharacterSet::Ascii;
}

void TerminalOutputEmergencyEnd() {
    if (!terminal.mirroring || terminal.broken) return;
    ssize_t ignored = write(STDOUT_FILENO, emergencyEnd, sizeof emergencyEnd - 1);
    (void)ignored;
}
