// The screen under DOS: the program's copy of the screen (videoBuffer) is
// brought to the real text buffer, the cells that changed only, and the
// hardware cursor put where the console's is. The real buffer is never read,
// and on a colour adapter each cell is stored within a retrace, as the screen
// writer stores its own: a CGA shows no snow. Before the first clear screen
// the report line goes out at DOS's cursor through the BIOS, in the line's
// colours, or as plain text to a file or pipe.
#include "host/terminal_output.h"

#include "core/video_buffer.h"
#include "host/pc_video.h"
#include "hosts/dos/bios_calls.h"
#include "hosts/dos/pc_ports.h"
#include "hosts/dos/screen_copy.h"
#include "hosts/dos/standard_output.h"
#include "hosts/dos/video_memory.h"

namespace {

struct ScreenState {
    bool mirroring = false;
    bool copied = false;                   // the real buffer has had its first copy
    uint16_t segment = colourVideoSegment; // for this update
    uint16_t statusPort = 0;               // for this update; 0 on a monochrome adapter
};
ScreenState screen;

// Both bytes of a cell, at the start of one horizontal retrace with
// interrupts off on a colour adapter (the bit reads 0, then 1).
void StoreCell(uint16_t offset, uint8_t character, uint8_t attribute) {
    if (screen.statusPort) {
        InterruptsOff();
        while (PortIn(screen.statusPort) & crtStatusRetrace) {
        }
        while (!(PortIn(screen.statusPort) & crtStatusRetrace)) {
        }
    }
    FarPokeByte(screen.segment, offset, character);
    FarPokeByte(screen.segment, static_cast<uint16_t>(offset + 1), attribute);
    if (screen.statusPort) InterruptsOn();
}

void BringToScreen(bool placeCursor) {
    if (!screen.mirroring) return;
    screen.segment = VideoMemorySegment();
    screen.statusPort =
        screen.segment == colourVideoSegment
            ? static_cast<uint16_t>(PeekWord(biosDataSegment, crtControllerBaseOffset) +
                                    crtStatusOffset)
            : 0;
    // What the screen showed before is not the program's: the first copy is
    // of every cell. It is nearly always a clear, which the BIOS's scroll
    // blanks at once (on a CGA, with the display off meanwhile: no snow).
    int blank = screen.copied ? -1 : BlankScreenAttribute();
    if (blank >= 0) {
        BiosVideo(0x0600, static_cast<uint16_t>(blank << 8), 0, 0x184F);
        ForgetCellChanges();
    } else {
        CopyChangedCells(!screen.copied, StoreCell);
    }
    screen.copied = true;
    if (placeCursor)
        BiosVideo(0x0200, 0, 0,
                  static_cast<uint16_t>((video.cursorRow - 1) << 8 | (video.cursorColumn - 1)));
}

// One character at DOS's cursor through the BIOS: in `attribute` where it
// shows as a glyph, then the teletype moves the cursor on (and rings the bell
// for code 7, and scrolls at the bottom).
void TeletypeCharacter(uint8_t code, uint8_t attribute, bool coloured) {
    if (coloured && code >= 32) BiosVideo(static_cast<uint16_t>(0x0900 | code), attribute, 1, 0);
    BiosVideo(static_cast<uint16_t>(0x0E00 | code), 0, 0, 0);
}

} // namespace

uint16_t VideoMemorySegment() {
    return EquipmentIsMonochrome(PeekWord(biosDataSegment, equipmentListOffset))
               ? monochromeVideoSegment
               : colourVideoSegment;
}

void TerminalOutputAttach(TerminalSink, const TerminalKind&) {}

// Begun only where the console is interactive: standard output is the screen.
void TerminalOutputBegin() {
    screen.mirroring = true;
}

bool TerminalIsMirroring() {
    return screen.mirroring;
}

void TerminalUpdate() {
    BringToScreen(true);
}

void TerminalUpdateCells() {
    BringToScreen(false);
}

// Every update here places the cursor as it goes: nothing waits.
void TerminalOutputSettle() {}

void TerminalRequestRepaint() {}

void TerminalBell() {
    TeletypeCharacter(7, 0, false);
}

Waitable TerminalOutputWaiting() {
    return noWaitable;
}

void TerminalOutputFlush() {}

void TerminalPrintPlain(std::string_view text, uint8_t attribute) {
    if (!StandardOutputIsScreen()) {
        StandardOutputWrite(text);
        StandardOutputWrite("\r\n");
        return;
    }
    for (char c : text) TeletypeCharacter(static_cast<uint8_t>(c), attribute, true);
    TeletypeCharacter('\r', 0, false);
    TeletypeCharacter('\n', 0, false);
}

void TerminalOutputEnd() {
    BringToScreen(true);
}

void TerminalOutputEmergencyEnd() {}

// Every write here is whole when it returns.
void TerminalOutputDrain() {}
