// PACE FILE COUNT [KEY] PROGRAM [ARGUMENTS]: a DOS tool of the tests' own.
// Runs PROGRAM COUNT times (decimal), typing KEY (a hex word of scan code
// and character, as KEYS takes it, after a '+') ahead of each run, and keeps
// a second clock meanwhile: the real-time clock's periodic interrupt at
// 64 Hz, which no setting of the timer can touch. (The clock interrupts only
// once its last interrupt has been answered: at 64 Hz none is lost while the
// child keeps interrupts off, as it does for up to a vertical retrace.) Afterwards FILE holds
// two double words: the BIOS ticks counted from the first run's start to the
// last one's end, and the real-time clock's interrupts over the same time.
#include <cstdint>

#include "hosts/dos/bios_calls.h"
#include "hosts/dos/pc_ports.h"
#include "tests/dos/tool_services.h"

extern "C" {
uint32_t paceOldRtc; // INT 70h before ours
volatile uint32_t paceRtcTicks;
extern char PaceRtcHook[];
}

// IRQ 8, the real-time clock: counted, its flags read (which lets it
// interrupt again), and the end of the interrupt said to both controllers.
asm(R"(
    .text
    .code16
    .globl PaceRtcHook
PaceRtcHook:
    pushw %ax
    incl %cs:paceRtcTicks
    movb $0x0C, %al
    outb %al, $0x70
    inb $0x71, %al
    movb $0x20, %al
    outb %al, $0xA0
    outb %al, $0x20
    popw %ax
    iretw
)");

namespace {

constexpr uint16_t cmosIndex = 0x70, cmosData = 0x71, slaveMask = 0xA1;

uint8_t CmosRead(uint8_t index) {
    PortOut(cmosIndex, index);
    return PortIn(cmosData);
}

void CmosWrite(uint8_t index, uint8_t value) {
    PortOut(cmosIndex, index);
    PortOut(cmosData, value);
}

uint32_t BiosTicks() {
    InterruptsOff();
    uint32_t ticks = static_cast<uint32_t>(FarPeekWord(biosSegment, biosTickCount)) |
                     static_cast<uint32_t>(FarPeekWord(biosSegment, biosTickCount + 2)) << 16;
    InterruptsOn();
    return ticks;
}

void TypeKey(uint16_t key) {
    uint16_t ax = 0x0500, cx = key;
    asm volatile("int $0x16" : "+a"(ax), "+c"(cx) : : "memory", "cc");
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 1;
    char* c = argv[1];
    char* file = NextWord(c);
    const char* countWord = NextWord(c);
    uint16_t count = ReadNumber(countWord, 10);
    const char* word = NextWord(c);
    bool typeKey = *word == '+';
    const char* keyWord = word + 1;
    uint16_t key = typeKey ? ReadNumber(keyWord, 16) : 0;
    const char* program = typeKey ? NextWord(c) : word;
    while (*c == ' ') ++c;

    uint16_t handle = CreateFile(file);
    if (!handle) return 1;
    KeepOnlyOurSegment();

    // The clock's periodic interrupt at 64 Hz (register A's rate 10),
    // enabled in register B and let through the second interrupt controller.
    paceOldRtc = GetVector(0x70);
    SetVector(0x70, static_cast<uint32_t>(OurSegment()) << 16 |
                        static_cast<uint16_t>(reinterpret_cast<uintptr_t>(PaceRtcHook)));
    uint8_t oldA = CmosRead(0x0A), oldB = CmosRead(0x0B), oldMask = PortIn(slaveMask);
    InterruptsOff();
    CmosWrite(0x0A, static_cast<uint8_t>((oldA & 0xF0) | 0x0A));
    CmosWrite(0x0B, static_cast<uint8_t>(oldB | 0x40));
    CmosRead(0x0C);
    PortOut(slaveMask, static_cast<uint8_t>(oldMask & ~1));
    InterruptsOn();

    uint32_t ticksBefore = BiosTicks();
    uint32_t rtcBefore = paceRtcTicks;
    for (uint16_t run = 0; run < count; ++run) {
        if (typeKey) TypeKey(key);
        uint16_t returned;
        if (!RunChild(program, c, returned)) break;
    }
    uint32_t ticks[2] = {BiosTicks() - ticksBefore, paceRtcTicks - rtcBefore};

    InterruptsOff();
    PortOut(slaveMask, oldMask);
    CmosWrite(0x0B, oldB);
    CmosWrite(0x0A, oldA);
    InterruptsOn();
    SetVector(0x70, paceOldRtc);

    WriteFile(handle, ticks, sizeof ticks);
    CloseFile(handle);
    return 0;
}
