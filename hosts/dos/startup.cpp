// Where a .COM begins, at offset 100h with every segment register on the
// program's one segment. First, in instructions any 8086 runs, the check that
// DOS gave the program the whole of that segment (its stack is at the top),
// then the check for the machine the program needs (a 386 or later, for its
// 32-bit operations, with a maths coprocessor, for its extended precision);
// then a stack whose upper half is 0, the zeroed data, the static
// constructors, and main with the command tail from the program segment
// prefix as its one argument.
#include <cstdint>

int main(int argc, char** argv);

extern "C" {
extern void (*__init_array_start[])();
extern void (*__init_array_end[])();

[[noreturn]] void _Exit(int code);

[[noreturn]] void VolgaugeDosMain() {
    for (void (**init)() = __init_array_start; init != __init_array_end; ++init) (*init)();
    // PSP offset 80h: the tail's length, then the tail (DOS ends it with CR).
    static char tail[128];
    auto* psp = reinterpret_cast<const volatile uint8_t*>(0);
    int length = psp[0x80] < 127 ? psp[0x80] : 127;
    for (int i = 0; i < length; ++i) tail[i] = static_cast<char>(psp[0x81 + i]);
    tail[length] = '\0';
    static char name[] = "VOLGAUGE";
    char* argv[] = {name, tail, nullptr};
    _Exit(main(length > 0 ? 2 : 1, argv));
}
}

asm(R"(
    .section .start, "ax"
    .code16
    .globl _start
_start:
    # The program segment prefix's word at 2: the paragraph after the memory
    # DOS gave us. Short of 64 KB, the stack and data would lie beyond it, and
    # so would the stack DOS set up (at FFFEh, whatever the memory): the
    # message is printed on a stack moved to the top of what is ours.
    cli
    movw 2, %ax
    movw %cs, %bx
    subw %bx, %ax
    cmpw $0x1000, %ax
    jae 4f
    movb $4, %cl
    shlw %cl, %ax
    subw $2, %ax
    movw %ax, %sp
    sti
    jmp 2f
4:
    sti
    # An 8086 keeps flags bits 12-15 set; a 286 in real mode keeps them clear.
    pushfw
    popw %ax
    andw $0x0FFF, %ax
    pushw %ax
    popfw
    pushfw
    popw %ax
    andw $0xF000, %ax
    cmpw $0xF000, %ax
    je 1f
    pushfw
    popw %ax
    orw $0x7000, %ax
    pushw %ax
    popfw
    pushfw
    popw %ax
    testw $0x7000, %ax
    jz 1f
    # A coprocessor answers fnstsw with a zero status after fninit.
    fninit
    movw $0x5A5A, volgaugeFpuProbe
    fnstsw volgaugeFpuProbe
    cmpw $0, volgaugeFpuProbe
    jne 1f
    movl $0xFFFC, %esp
    cld
    movw $__bss_start, %di
    movw $__bss_end, %cx
    subw %di, %cx
    xorw %ax, %ax
    rep stosb
    calll VolgaugeDosMain
2:
    movw $volgaugeNeedsMemory, %dx
    jmp 3f
1:
    movw $volgaugeNeeds, %dx
3:
    movb $0x09, %ah
    int $0x21
    movw $0x4C00, %ax
    int $0x21

    .section .data
volgaugeFpuProbe:
    .word 0
volgaugeNeeds:
    .ascii "VOLGAUGE needs a 386 or later with a maths coprocessor.\r\n$"
volgaugeNeedsMemory:
    .ascii "VOLGAUGE needs 64 KB of memory.\r\n$"
    .text
)");
