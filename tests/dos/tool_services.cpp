/*
 * Wraps DOS interrupts for a tool whose code, data and stack share one segment, so a pointer cut
 * to 16 bits is the offset DOS needs. KeepOnlyOurSegment has to come before RunChild, since EXEC
 * needs free memory to load into. RunChild builds the command tail and parameter block, enters the
 * assembly routine and then fetches the return word. NextWord and ReadNumber parse a command tail
 * by moving the caller's pointer along it.
 */
#include "tests/dos/tool_services.h"

#include "hosts/dos/bios_calls.h"

extern "C" {
uint32_t childExecEsp; // our stack across EXEC
// Gives 0 when the child ran and -1 when DOS refused: the moves after the interrupt leave DOS's
// carry flag alone, and sbbl spreads it over EAX.
int ChildExec(const char* name, const void* block);
}

// EXEC (INT 21h 4B00h) may keep no register but CS:IP, so it is called with
// the stack saved where the child cannot reach it.
asm(R"(
    .text
    .code16
    .globl ChildExec
ChildExec:
    pushl %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    movl 20(%esp), %edx
    movl 24(%esp), %ebx
    movl %esp, childExecEsp
    movw $0x4B00, %ax
    int $0x21
    movw %cs, %bp
    movw %bp, %ss
    movl %cs:childExecEsp, %esp
    movw %bp, %ds
    movw %bp, %es
    sbbl %eax, %eax
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    retl
)");

uint16_t OurSegment() {
    uint16_t segment;
    asm("movw %%cs, %0" : "=r"(segment));
    return segment;
}

void KeepOnlyOurSegment() {
    uint16_t ax = 0x4A00, bx = 0x1000; // ES is our segment
    asm volatile("int $0x21" : "+a"(ax), "+b"(bx) : : "memory", "cc");
}

bool RunChild(const char* program, const char* arguments, uint16_t& returned) {
    static char tail[128];
    // Counts the leading blank but not the CR: "/?" gives length 3, then a blank, "/?" and the CR.
    // Longer arguments are cut at 126, which puts the CR in tail[127], the last byte.
    uint8_t length = 1;
    tail[1] = ' ';
    for (const char* c = arguments; *c && *c != '\r' && length < 126; ++c) tail[1 + length++] = *c;
    tail[0] = static_cast<char>(length);
    tail[1 + length] = '\r';

    uint16_t segment = OurSegment();
    static uint8_t noFcb[16];
    static uint16_t block[7];
    block[0] = 0; // the child gets a copy of our environment
    block[1] = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(tail));
    block[2] = segment;
    block[3] = block[5] = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(noFcb));
    block[4] = block[6] = segment;
    // On failure `returned` is left unset.
    if (ChildExec(program, block)) return false;
    uint16_t ax = 0x4D00, bx = 0, cx = 0, dx = 0;
    Dos(ax, bx, cx, dx);
    returned = ax;
    return true;
}

uint32_t GetVector(uint8_t number) {
    uint16_t offset, segment;
    // DOS answers in ES:BX, so ES is saved around the call and copied out before it is restored.
    asm volatile("pushw %%es\n\tint $0x21\n\tmovw %%es, %1\n\tpopw %%es"
                 : "=b"(offset), "=r"(segment)
                 : "a"(static_cast<uint16_t>(0x3500 | number))
                 : "memory", "cc");
    return static_cast<uint32_t>(segment) << 16 | offset;
}

void SetVector(uint8_t number, uint32_t vector) {
    uint16_t ax = static_cast<uint16_t>(0x2500 | number), segment = vector >> 16,
             offset = static_cast<uint16_t>(vector);
    asm volatile("pushw %%ds\n\tmovw %1, %%ds\n\tint $0x21\n\tpopw %%ds"
                 : "+a"(ax)
                 : "r"(segment), "d"(offset)
                 : "memory", "cc");
}

char* NextWord(char*& c) {
    while (*c == ' ') ++c;
    char* start = c;
    while (*c && *c != ' ' && *c != '\r') ++c;
    // The pointer stays on a final NUL, so further calls give empty words instead of running past
    // the end.
    if (*c) *c++ = '\0';
    return start;
}

// Without a digit it returns 0 and leaves `c` in place; larger values keep their low 16 bits, so
// hex 12345 gives 2345h.
uint16_t ReadNumber(const char*& c, int base) {
    uint16_t value = 0;
    for (;; ++c) {
        int digit = *c >= '0' && *c <= '9'                 ? *c - '0'
                    : base == 16 && *c >= 'A' && *c <= 'F' ? *c - 'A' + 10
                    : base == 16 && *c >= 'a' && *c <= 'f' ? *c - 'a' + 10
                                                           : -1;
        if (digit < 0) return value;
        value = static_cast<uint16_t>(value * base + digit);
    }
}

uint16_t CreateFile(const char* name) {
    uint16_t ax = 0x3C00, bx = 0, cx = 0,
             dx = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(name));
    return Dos(ax, bx, cx, dx) ? 0 : ax;
}

void WriteFile(uint16_t handle, const void* data, uint16_t size) {
    uint16_t ax = 0x4000, bx = handle, cx = size,
             dx = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(data));
    Dos(ax, bx, cx, dx);
}

void CloseFile(uint16_t handle) {
    uint16_t ax = 0x3E00, bx = handle, cx = 0, dx = 0;
    Dos(ax, bx, cx, dx);
}
