/*
 * Turns a row and column into a byte offset in the video buffer and stores each character there,
 * followed by its attribute. The BIOS data words are read afresh for each non-empty text, giving
 * the row width and the kind of adapter. Monochrome stores go straight through, while the colour
 * path waits for a retrace with interrupts off before each one.
 */
#include "window/fast_write.h"

#include "host/pc_video.h"

namespace {

// Waits for bit 0 of the status port to read 0, then 1: the wait ends at the
// start of a retrace interval.
void WaitForRetraceStart(uint16_t statusPort) {
    while (InPort(statusPort) & crtStatusRetrace) PortPause();
    while (!(InPort(statusPort) & crtStatusRetrace)) PortPause();
}

} // namespace

void FastWrite(const BasicString& text, const int16_t& row, const int16_t& column,
               const int16_t& attribute) {
    if (text.empty()) return;
    int32_t columns = PeekWord(biosDataSegment, screenWidthOffset);
    // Each cell takes two bytes, character first: with 80 columns, row 2 and column 3 give (80 +
    // 2) * 2 = 164.
    int32_t offset = ((row - 1) * columns + (column - 1)) * 2;
    uint8_t attributeByte = static_cast<uint8_t>(attribute & 0xFF);
    uint16_t equipment = PeekWord(biosDataSegment, equipmentListOffset);

    if (EquipmentIsMonochrome(equipment)) {
        for (char c : text) {
            PokeByte(monochromeVideoSegment, offset, static_cast<uint8_t>(c));
            PokeByte(monochromeVideoSegment, offset + 1, attributeByte);
            offset += 2;
        }
    } else {
        uint16_t statusPort = static_cast<uint16_t>(
            PeekWord(biosDataSegment, crtControllerBaseOffset) + crtStatusOffset);
        for (char c : text) {
            DisableInterrupts();
            WaitForRetraceStart(statusPort);
            PokeByte(colourVideoSegment, offset, static_cast<uint8_t>(c));
            EnableInterrupts(); // one instruction passes: a pending interrupt is served
            DisableInterrupts();
            WaitForRetraceStart(statusPort);
            PokeByte(colourVideoSegment, offset + 1, attributeByte);
            EnableInterrupts();
            offset += 2;
        }
    }
    // Runs once per string, not per character; empty text has already returned without a refresh.
    VideoDisplayRefresh();
}
