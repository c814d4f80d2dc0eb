// The PC's hardware as a real-mode DOS program reaches it: memory in other
// segments (through FS, which nothing else uses), I/O ports, the interrupt
// flag, and the BIOS's software interrupts used by the console.
#pragma once
#include <cstdint>

inline uint8_t FarPeekByte(uint16_t segment, uint16_t offset) {
    uint8_t value;
    asm volatile("movw %1, %%fs\n\tmovb %%fs:(%2), %0"
                 : "=q"(value)
                 : "r"(segment), "r"(static_cast<uint32_t>(offset))
                 : "memory");
    return value;
}

inline uint16_t FarPeekWord(uint16_t segment, uint16_t offset) {
    uint16_t value;
    asm volatile("movw %1, %%fs\n\tmovw %%fs:(%2), %0"
                 : "=r"(value)
                 : "r"(segment), "r"(static_cast<uint32_t>(offset))
                 : "memory");
    return value;
}

inline void FarPokeByte(uint16_t segment, uint16_t offset, uint8_t value) {
    asm volatile("movw %0, %%fs\n\tmovb %2, %%fs:(%1)"
                 :
                 : "r"(segment), "r"(static_cast<uint32_t>(offset)), "q"(value)
                 : "memory");
}

inline uint8_t PortIn(uint16_t port) {
    uint8_t value;
    asm volatile("inb %1, %0" : "=a"(value) : "Nd"(port));
    return value;
}

inline void PortOut(uint16_t port, uint8_t value) {
    asm volatile("outb %0, %1" : : "a"(value), "Nd"(port));
}

inline void InterruptsOff() {
    asm volatile("cli" ::: "memory");
}

inline void InterruptsOn() {
    asm volatile("sti" ::: "memory");
}

// The BIOS data area and the two text buffers.
constexpr uint16_t biosSegment = 0x0040;
constexpr uint16_t biosTickCount = 0x006C; // a doubleword, 18.2 a second
