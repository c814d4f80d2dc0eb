#include "console/host/terminal_output.h"

#include <csignal>
#include <cstring>
#include <string>

#include "console/core/screen_encoder.h"
#include "console/host/terminal_device.h"

namespace {

struct TerminalOutputState {
    TerminalSink sink = TerminalDeviceWrite;
    // Standard output's kind is found out when first needed: whether it speaks
    // ECMA-48 for any output, its size and character set for a mirror.
    bool kindKnown = false;
    bool mirrorKindKnown = false;
    TerminalKind kind;
    bool mirroring = false;
    bool plainLineOpen = false;
};

TerminalOutputState terminal;
volatile sig_atomic_t repaintRequested = 0;
// The row a signal handler leaves the cursor on.
volatile sig_atomic_t emergencyRow = 1;

// CAN ends any sequence a write was cut off in; then the terminal's own
// colours, character set and a visible cursor.
constexpr char resetBytes[] = "\x1b[0m\x1b(B\x1b[?25h";
constexpr char emergencyStart[] = "\x18\x1b[0m\x1b(B\x1b[?25h\x1b[";

void WriteAll(std::string_view bytes) {
    terminal.sink(bytes);
}

// Standard output's size; what it was where that cannot be read.
void ReadTerminalSize() {
    TerminalDeviceSize(terminal.kind.rows, terminal.kind.columns);
}

// Whether standard output speaks ECMA-48 is all plain output needs to know;
// the size and character set matter only to a mirror.
void KnowKind() {
    if (terminal.kindKnown) return;
    terminal.kindKnown = true;
    terminal.kind.speaksEcma48 = TerminalDeviceSpeaksEcma48();
}

ScreenGeometry Geometry() {
    return {terminal.kind.rows, terminal.kind.columns, terminal.kind.utf8};
}

} // namespace

void TerminalOutputAttach(TerminalSink sink, const TerminalKind& kind) {
    TerminalDeviceReset();
    terminal = TerminalOutputState{};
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
        terminal.kind.utf8 = TerminalDeviceUsesUtf8();
        ReadTerminalSize();
    }
    terminal.mirroring = true;
    TerminalDeviceOpenEmergency();
    ScreenEncoderForget(Geometry());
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
        ScreenEncoderForget(Geometry());
    }
    std::string out = ScreenEncoderUpdate();
    emergencyRow = ScreenEncoderRowBelowDrawing();
    if (!out.empty()) WriteAll(out);
}

void TerminalBell() {
    WriteAll("\a");
}

void TerminalPrintPlain(std::string_view text, uint8_t attribute, bool lineBreak) {
    KnowKind();
    std::string out;
    if (!text.empty() && terminal.kind.speaksEcma48) {
        out = "\x1b[" + SgrParametersOf(attribute) + "m";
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
    if (terminal.mirroring) {
        TerminalUpdate();
        WriteAll(resetBytes);
        ScreenEncoderAfterReset();
    }
    TerminalDeviceRestore();
}

void TerminalOutputEmergencyEnd() {
    if (!terminal.mirroring) return TerminalDeviceRestore();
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
    TerminalDeviceEmergencyWrite(bytes, length);
    TerminalDeviceRestore();
}
