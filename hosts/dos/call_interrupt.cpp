// CallInterrupt under DOS is the real thing: the registers of the input
// record are loaded (the flags through the input mask), the interrupt of that
// number is raised, and what its handler left is stored in the output record.
// DS and ES stay on the program's segment.
#include "host/call_interrupt.h"

const char measuredDriveLine[] = "Tells how full the current drive is.";

extern "C" {
// The record the raise works on, and the interrupt instruction, whose number
// byte is set before each call (in a .COM the code is the program's memory).
Registers volgaugeInterruptRegisters;
void VolgaugeRaiseInterrupt();
}

asm(R"(
    .text
    .code16
    .globl VolgaugeRaiseInterrupt
VolgaugeRaiseInterrupt:
    pushal
    pushw %ds
    pushw %es
    movw volgaugeInterruptRegisters+14, %ax
    andw $0x0FD5, %ax
    pushfw
    popw %bx
    andw $0xF02A, %bx
    orw %ax, %bx
    pushw %bx
    movw volgaugeInterruptRegisters+0, %ax
    movw volgaugeInterruptRegisters+2, %bx
    movw volgaugeInterruptRegisters+4, %cx
    movw volgaugeInterruptRegisters+6, %dx
    movw volgaugeInterruptRegisters+8, %bp
    movw volgaugeInterruptRegisters+10, %si
    movw volgaugeInterruptRegisters+12, %di
    popfw
    .globl volgaugeInterruptInstruction
volgaugeInterruptInstruction:
    int $0x21
    pushfw
    movw %ax, %cs:volgaugeInterruptRegisters+0
    movw %bx, %cs:volgaugeInterruptRegisters+2
    movw %cx, %cs:volgaugeInterruptRegisters+4
    movw %dx, %cs:volgaugeInterruptRegisters+6
    movw %bp, %cs:volgaugeInterruptRegisters+8
    movw %si, %cs:volgaugeInterruptRegisters+10
    movw %di, %cs:volgaugeInterruptRegisters+12
    popw %cs:volgaugeInterruptRegisters+14
    popw %es
    popw %ds
    popal
    retl
)");

extern "C" unsigned char volgaugeInterruptInstruction[2];

void CallInterrupt(int16_t& interruptNumber, const Registers& input, Registers& output) {
    if (interruptNumber < 0 || interruptNumber > 255) {
        interruptNumber = -1;
        return;
    }
    volgaugeInterruptRegisters = input;
    volgaugeInterruptInstruction[1] = static_cast<unsigned char>(interruptNumber);
    asm volatile("calll VolgaugeRaiseInterrupt" : : : "memory", "cc");
    output = volgaugeInterruptRegisters;
}
