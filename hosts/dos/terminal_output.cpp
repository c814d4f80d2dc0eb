// The screen under DOS: the program's copy of the screen (videoBuffer) is
// brought to the real text buffer, cell bytes that changed only, and the
// hardware cursor put where the console's is. Before the first clear screen
// the report line goes out at DOS's cursor through the BIOS, in the line's
// colours, or as plain text to a file or pipe.
#include "host/terminal_output.h"

#include "core/video_buffer.h"
#include "host/pc_video.h"
#include "hosts/dos/bios_calls.h"
#include "hosts/dos/pc_ports.h"
#include "hosts/dos/standard_output.h"
#include "hosts/dos/video_memory.h"

namespace {

struct ScreenState {
    bool mirroring = false;
};
ScreenState screen;

// The real buffer is its own record of what it shows: only bytes that differ
// are stored (no copy of it is kept, for the segment's sake).
void BringToScreen(bool placeCursor) {
    if (!screen.mirroring) return;
    uint16_t segment = VideoMemorySegment();
    for (int at = 0; at < videoBufferSize; ++at) {
        uint16_t offset = static_cast<uint16_t>(at);
        if (FarPeekByte(segment, offset) != videoBuffer[at])
            FarPokeByte(segment, offset, videoBuffer[at]);
    }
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

void TerminalOutputBegin() {
    if (StandardOutputIsScreen()) screen.mirroring = true;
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

void TerminalPrintPlain(std::string_view text, uint8_t attribute, bool lineBreak) {
    if (!StandardOutputIsScreen()) {
        StandardOutputWrite(text);
        if (lineBreak) StandardOutputWrite("\r\n");
        return;
    }
    for (char c : text) TeletypeCharacter(static_cast<uint8_t>(c), attribute, true);
    if (lineBreak) {
        TeletypeCharacter('\r', 0, false);
        TeletypeCharacter('\n', 0, false);
    }
}

void TerminalOutputEnd() {
    BringToScreen(true);
}

void TerminalOutputEmergencyEnd() {}

// Every write here is whole when it returns.
void TerminalOutputDrain() {}
