#include "host/pc_video.h"

#include "core/video_buffer.h"
#include "host/terminal_output.h"

namespace {

// The adapter's own time runs ahead of the clock while the screen writer
// polls the status port: each wait for a retrace edge moves it on to that
// edge at once, and the clock is brought up to it once, when the stored
// cells are shown. The stores land on the same edges, and the frames reach
// the terminal at the same moments, for one sleep a write instead of two a
// cell.
struct PcVideoState {
    uint8_t biosDataArea[256];
    bool interruptsEnabled = true;
    bool adapterAhead = false;
    Nanoseconds adapterNow = 0;
};
PcVideoState state;
uint8_t (&biosDataArea)[256] = state.biosDataArea;

bool InRetrace(Nanoseconds now) {
    return now % scanLineNanoseconds < horizontalRetraceNanoseconds;
}

Nanoseconds NextRetraceEdge(Nanoseconds now) {
    Nanoseconds lineStart = now - now % scanLineNanoseconds;
    if (InRetrace(now)) return lineStart + horizontalRetraceNanoseconds;
    return lineStart + scanLineNanoseconds;
}

Nanoseconds AdapterNow() {
    Nanoseconds now = ClockNow();
    return state.adapterAhead && state.adapterNow > now ? state.adapterNow : now;
}

[[maybe_unused]] const bool biosInitialised = (ResetPcVideo(), true);

} // namespace

void ResetPcVideo() {
    state = PcVideoState{}; // the data area all zeros, then the words the program reads
    PokeWord(biosDataSegment, equipmentListOffset, equipmentColour80);
    PokeWord(biosDataSegment, screenWidthOffset, screenColumns);
    PokeWord(biosDataSegment, crtControllerBaseOffset, colourCrtControllerBase);
}

uint16_t PeekWord(uint16_t segment, uint16_t offset) {
    if (segment != biosDataSegment || offset + 1 >= static_cast<int>(sizeof biosDataArea)) return 0;
    return static_cast<uint16_t>(biosDataArea[offset] | biosDataArea[offset + 1] << 8);
}

void PokeWord(uint16_t segment, uint16_t offset, uint16_t value) {
    if (segment != biosDataSegment || offset + 1 >= static_cast<int>(sizeof biosDataArea)) return;
    biosDataArea[offset] = static_cast<uint8_t>(value);
    biosDataArea[offset + 1] = static_cast<uint8_t>(value >> 8);
}

void PokeByte(uint16_t segment, int32_t offset, uint8_t value) {
    // The one adapter the equipment word names has its buffer; the other
    // segment holds no video memory.
    bool monochrome = EquipmentIsMonochrome(PeekWord(biosDataSegment, equipmentListOffset));
    if (segment != (monochrome ? monochromeVideoSegment : colourVideoSegment)) return;
    if (offset < 0 || offset >= videoBufferSize) return;
    videoBuffer[offset] = value;
}

uint8_t InPort(uint16_t port) {
    uint16_t status =
        static_cast<uint16_t>(PeekWord(biosDataSegment, crtControllerBaseOffset) + crtStatusOffset);
    if (port != status) return 0xFF;
    return InRetrace(AdapterNow()) ? crtStatusRetrace : 0;
}

void PortPause() {
    // The retrace bit changes next at this edge: nothing can be seen before it.
    state.adapterNow = NextRetraceEdge(AdapterNow());
    state.adapterAhead = true;
}

void DisableInterrupts() {
    state.interruptsEnabled = false;
}
void EnableInterrupts() {
    state.interruptsEnabled = true;
}
bool InterruptsEnabled() {
    return state.interruptsEnabled;
}

void VideoDisplayRefresh() {
    if (state.adapterAhead) {
        ClockSleepUntil(state.adapterNow);
        state.adapterAhead = false;
    }
    TerminalUpdateCells();
}
