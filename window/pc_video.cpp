/*
 * Emulates the PC's BIOS data area, video memory and CRT status port behind peek, poke and port
 * calls. The retrace bit is worked out from the clock at each read of the port, and PortPause lets
 * a polling loop sleep towards the bit's next change. ResetPcVideo must have filled the data area
 * before a row width or port address is read from it.
 */
#include "window/pc_video.h"

#include <ctime>

#include "console/terminal_output.h"
#include "console/text_screen.h"

namespace {

uint8_t biosDataArea[256];
bool interruptsEnabled = true;

// Sleeping is worth it only this far ahead of the next edge; the rest is
// spun so the wait ends on the edge, as on the PC.
constexpr Nanoseconds sleepMargin = 20'000;

bool InRetrace(Nanoseconds now) {
    return now % scanLineNanoseconds < horizontalRetraceNanoseconds;
}

// The result is later than now even on an edge: with a line of 100 and a retrace of 10, 205 gives
// 210 and 210 gives 300.
Nanoseconds NextRetraceEdge(Nanoseconds now) {
    Nanoseconds lineStart = now - now % scanLineNanoseconds;
    if (InRetrace(now)) return lineStart + horizontalRetraceNanoseconds;
    return lineStart + scanLineNanoseconds;
}

[[maybe_unused]] const bool biosInitialised = (ResetPcVideo(), true);

} // namespace

void ResetPcVideo() {
    for (uint8_t& byte : biosDataArea) byte = 0;
    PokeWord(biosDataSegment, equipmentListOffset, equipmentColour80);
    PokeWord(biosDataSegment, screenWidthOffset, screenColumns);
    PokeWord(biosDataSegment, crtControllerBaseOffset, colourCrtControllerBase);
    interruptsEnabled = true;
}

// The low byte comes first. The offset is widened to int before the addition, so 0xFFFF fails the
// test instead of wrapping to 0.
uint16_t PeekWord(uint16_t segment, uint16_t offset) {
    if (segment != biosDataSegment || offset + 1 >= static_cast<int>(sizeof biosDataArea)) return 0;
    return static_cast<uint16_t>(biosDataArea[offset] | biosDataArea[offset + 1] << 8);
}

void PokeWord(uint16_t segment, uint16_t offset, uint16_t value) {
    if (segment != biosDataSegment || offset + 1 >= static_cast<int>(sizeof biosDataArea)) return;
    biosDataArea[offset] = static_cast<uint8_t>(value);
    biosDataArea[offset + 1] = static_cast<uint8_t>(value >> 8);
}

// Both segments reach the same buffer, and a store outside it is dropped, such as row 0 with its
// negative offset.
void PokeByte(uint16_t segment, int32_t offset, uint8_t value) {
    if (segment != monochromeVideoSegment && segment != colourVideoSegment) return;
    if (offset < 0 || offset >= videoBufferSize) return;
    videoBuffer[offset] = value;
}

uint8_t InPort(uint16_t port) {
    uint16_t status =
        static_cast<uint16_t>(PeekWord(biosDataSegment, crtControllerBaseOffset) + crtStatusOffset);
    if (port != status) return 0xFF;
    return InRetrace(ClockNow()) ? crtStatusRetrace : 0;
}

void PortPause() {
    Nanoseconds now = ClockNow();
    Nanoseconds edge = NextRetraceEdge(now);
    if (ClockIsManual()) {
        ClockSleepUntil(edge);
        return;
    }
    // An edge 50,000 ns away asks for a sleep of 30,000; at 40,000 or less this returns at once
    // and the caller polls.
    if (edge - now > 2 * sleepMargin) ClockSleepUntil(edge - sleepMargin);
}

// Calls do not nest: one EnableInterrupts undoes any number of these.
void DisableInterrupts() {
    interruptsEnabled = false;
}
void EnableInterrupts() {
    interruptsEnabled = true;
}
bool InterruptsEnabled() {
    return interruptsEnabled;
}

void (*videoRefreshHook)() = nullptr;

void VideoDisplayRefresh() {
    TerminalUpdate();
    if (videoRefreshHook) videoRefreshHook();
}
