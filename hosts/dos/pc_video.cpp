// The PC's own video hardware, for the screen writer under DOS: the BIOS data
// area, the CRT status port, the interrupt flag and the video buffer are the
// real ones. Each store also lands in the program's copy of the screen
// (videoBuffer), which the console prints into and reads back.
#include "host/pc_video.h"

#include "core/video_buffer.h"
#include "hosts/dos/pc_ports.h"
#include "hosts/dos/standard_output.h"

uint16_t PeekWord(uint16_t segment, uint16_t offset) {
    return FarPeekWord(segment, offset);
}

void PokeWord(uint16_t, uint16_t, uint16_t) {
    // The BIOS's words are the BIOS's own: the program only reads them.
}

void PokeByte(uint16_t segment, int32_t offset, uint8_t value) {
    if (offset < 0 || offset >= videoBufferSize) return;
    // With output redirected the screen is not the program's: what shows
    // there (a batch's output) stays, and only the program's copy changes.
    if (StandardOutputIsScreen()) FarPokeByte(segment, static_cast<uint16_t>(offset), value);
    videoBuffer[offset] = value;
}

uint8_t InPort(uint16_t port) {
    return PortIn(port);
}

void PortPause() {
    // The status port is read anew at once: the I/O read is pause enough.
}

void DisableInterrupts() {
    InterruptsOff();
}

void EnableInterrupts() {
    InterruptsOn();
}

bool InterruptsEnabled() {
    uint32_t flags;
    asm volatile("pushfl\n\tpopl %0" : "=r"(flags));
    return (flags & 0x200) != 0;
}

void VideoDisplayRefresh() {
    // The stores are on the screen already.
}

void ResetPcVideo() {}
