// The BIOS's and DOS's software interrupts the DOS host calls, each with the
// registers it takes; every other register is kept.
#pragma once
#include <cstdint>

// INT 10h, video services.
inline void BiosVideo(uint16_t ax, uint16_t bx, uint16_t cx, uint16_t dx) {
    asm volatile("pushl %%ebp\n\tint $0x10\n\tpopl %%ebp"
                 : "+a"(ax), "+b"(bx), "+c"(cx), "+d"(dx)
                 :
                 : "esi", "edi", "memory", "cc");
}

// INT 16h function AH with the zero flag's answer: returns AX, and whether ZF
// was clear (for function 01h: a key is waiting).
inline uint16_t BiosKeyboard(uint16_t ax, bool& zeroClear) {
    uint8_t clear;
    asm volatile("int $0x16\n\tsetnz %1" : "+a"(ax), "=q"(clear) : : "memory", "cc");
    zeroClear = clear != 0;
    return ax;
}

// INT 16h function 01h: whether a key waits in the BIOS's buffer.
inline bool BiosKeyWaiting() {
    bool waiting;
    BiosKeyboard(0x0100, waiting);
    return waiting;
}

// INT 28h, DOS's idle call: DOS's background tasks (PRINT, the resident
// programs that wait on it) may run.
inline void DosIdle() {
    asm volatile("int $0x28" ::: "memory", "cc");
}

// INT 2Fh function 1680h: the time slice given back to a multitasking host
// (Windows, OS/2, DOSBox), which may keep it until the next interrupt.
inline void ReleaseTimeSlice() {
    uint16_t ax = 0x1680;
    asm volatile("pushl %%ebp\n\tint $0x2F\n\tpopl %%ebp"
                 : "+a"(ax)
                 :
                 : "ebx", "ecx", "edx", "esi", "edi", "memory", "cc");
}

// INT 21h with AX, BX, CX and DX, each as the call leaves it; returns
// whether the carry flag says the call failed.
inline bool Dos(uint16_t& ax, uint16_t& bx, uint16_t& cx, uint16_t& dx) {
    uint8_t carry;
    asm volatile("int $0x21\n\tsetc %1"
                 : "+a"(ax), "=m"(carry), "+b"(bx), "+c"(cx), "+d"(dx)
                 :
                 : "memory", "cc");
    return carry != 0;
}
