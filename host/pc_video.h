// The PC text video hardware that the direct screen writer expects, on a host
// that has none: the BIOS data area words, the video buffer segments, the CRT
// status port paced by the monotonic clock, and the interrupt flag.
#pragma once
#include <cstdint>

#include "host/clock.h"

constexpr uint16_t biosDataSegment = 0x0040;
constexpr uint16_t equipmentListOffset = 0x0010;
constexpr uint16_t screenWidthOffset = 0x004A;
constexpr uint16_t crtControllerBaseOffset = 0x0063;

constexpr uint16_t monochromeVideoSegment = 0xB000;
constexpr uint16_t colourVideoSegment = 0xB800;

// Equipment list bits 4-5: the initial video mode (10b: 80x25 colour, 11b: monochrome).
constexpr uint16_t equipmentVideoMask = 0x0030;
constexpr uint16_t equipmentColour80 = 0x0020;
constexpr uint16_t equipmentMonochrome = 0x0030;

// Bits 4-5 of the equipment word both set: the monochrome adapter, its buffer
// at B000h; any other value: a colour adapter at B800h.
constexpr bool EquipmentIsMonochrome(uint16_t equipment) {
    return (equipment & equipmentVideoMask) == equipmentMonochrome;
}

constexpr uint16_t colourCrtControllerBase = 0x03D4;
constexpr uint16_t crtStatusOffset = 6;
constexpr uint8_t crtStatusRetrace = 0x01;

// One scan line at 15.734 kHz, and the part of it the beam spends in retrace.
constexpr Nanoseconds scanLineNanoseconds = 63'556;
constexpr Nanoseconds horizontalRetraceNanoseconds = 10'900;

uint16_t PeekWord(uint16_t segment, uint16_t offset);
void PokeWord(uint16_t segment, uint16_t offset, uint16_t value);
// Stores into the video buffer of the adapter the equipment word names: B000h
// for monochrome, B800h for colour, either the text screen's 4,000 bytes. A
// store into the other segment, or outside the buffer, goes nowhere.
void PokeByte(uint16_t segment, int32_t offset, uint8_t value);

// The CRT status register (base + 6): bit 0 is 1 while the display is in a
// horizontal retrace, which begins once every scan line.
uint8_t InPort(uint16_t port);
// The minimal pause after a read of the port: the adapter's time moves on to
// where the retrace bit next changes (the clock catches up at the refresh).
void PortPause();

// The processor's interrupt flag. On this host it masks nothing; the screen
// writer's order of disabling and enabling stays as on the PC.
void DisableInterrupts();
void EnableInterrupts();
bool InterruptsEnabled();

// The display shows what the video buffer holds: once the clock has reached
// the adapter's time, the terminal is updated.
void VideoDisplayRefresh();

// The BIOS data area as after a start on a colour adapter, interrupts enabled.
void ResetPcVideo();
