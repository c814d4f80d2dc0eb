// WATCH FILE [@TICK:KEY]... PROGRAM [ARGUMENTS]: a DOS tool of the tests' own.
// Runs PROGRAM as its child. On each timer tick while the child runs it keeps
// the text screen if it changed since the last one kept, and types each KEY
// at its TICK, counted from the start: a hex word of scan code and character,
// as KEYS takes it, or BREAK for Ctrl-Break as the BIOS's keyboard interrupt
// hands it on (the buffer emptied, the key 0000h, INT 1Bh). Afterwards FILE
// holds each kept screen as the tick it was seen at (a word) and its 4,000
// bytes, then the same for the tick the child ended at and the screen it
// left, then the child's return word (DOS function 4Dh: 0 for a normal end
// with code 0), what port 61h read then (bits 0 and 1 set: the speaker on),
// and two double words: how often the child called INT 28h (DOS's idle
// call) and INT 2Fh function 1680h (releasing its time slice), which WATCH
// holds until the next interrupt, as a multitasking host may.
// While it runs, the tick count at 40:6Ch goes back to 0 at midnight
// (1800B0h ticks) and the day's flag at 40:70h is set, as a PC's BIOS does
// and DOSBox's does not.
#include <cstdint>

#include "hosts/dos/bios_calls.h"
#include "hosts/dos/pc_ports.h"
#include "tests/dos/tool_services.h"

namespace {

constexpr int screenBytes = 4000;
constexpr int frameSlots = 11; // the last slot takes the newest screen once full
constexpr int keySlots = 8;

struct Frame {
    uint16_t tick;
    uint8_t cells[screenBytes];
};

struct TimedKey {
    uint16_t tick;
    uint16_t key;
    bool ctrlBreak;
};

struct WatchState {
    Frame frames[frameSlots + 1];
    int framesKept = 0;
    TimedKey keys[keySlots];
    int keyCount = 0;
    volatile uint16_t ticks = 0;
};
WatchState state;

// Decided here rather than by the program's own code, so that a fault there
// cannot hide itself from the tests.
uint16_t ScreenSegment() {
    return (FarPeekWord(0x40, 0x10) & 0x30) == 0x30 ? 0xB000 : 0xB800;
}

void ReadScreen(uint8_t* cells) {
    uint16_t segment = ScreenSegment();
    for (uint16_t at = 0; at < screenBytes; ++at) cells[at] = FarPeekByte(segment, at);
}

// What the keyboard interrupt does with a key: into the BIOS's ring buffer
// (its bounds at 0040:0080 and 0040:0082), unless the buffer is full.
void TypeKey(uint16_t key) {
    uint16_t head = FarPeekWord(0x40, 0x1A), tail = FarPeekWord(0x40, 0x1C);
    uint16_t next = static_cast<uint16_t>(tail + 2);
    if (next == FarPeekWord(0x40, 0x82)) next = FarPeekWord(0x40, 0x80);
    if (next == head) return;
    FarPokeByte(0x40, tail, static_cast<uint8_t>(key));
    FarPokeByte(0x40, static_cast<uint16_t>(tail + 1), static_cast<uint8_t>(key >> 8));
    FarPokeByte(0x40, 0x1C, static_cast<uint8_t>(next));
    FarPokeByte(0x40, 0x1D, static_cast<uint8_t>(next >> 8));
}

void CtrlBreak() {
    FarPokeByte(0x40, 0x71, 0x80); // the BIOS's break flag
    FarPokeByte(0x40, 0x1A, FarPeekByte(0x40, 0x1C));
    FarPokeByte(0x40, 0x1B, FarPeekByte(0x40, 0x1D));
    TypeKey(0x0000);
    asm volatile("int $0x1B" ::: "memory", "cc");
}

void KeepScreen(uint16_t tick, bool always) {
    static uint8_t now[screenBytes];
    ReadScreen(now);
    if (!always && state.framesKept > 0) {
        const uint8_t* last = state.frames[state.framesKept - 1].cells;
        bool same = true;
        for (int at = 0; at < screenBytes && same; ++at) same = now[at] == last[at];
        if (same) return;
    }
    int slot = always || state.framesKept < frameSlots ? state.framesKept++ : frameSlots - 1;
    state.frames[slot].tick = tick;
    for (int at = 0; at < screenBytes; ++at) state.frames[slot].cells[at] = now[at];
}

} // namespace

extern "C" {
// Called by the tick hook below, on its own stack, with interrupts off.
void WatchOnTick() {
    uint32_t day = static_cast<uint32_t>(FarPeekWord(0x40, 0x6C)) |
                   static_cast<uint32_t>(FarPeekWord(0x40, 0x6E)) << 16;
    if (day >= 0x1800B0) {
        for (uint16_t at = 0x6C; at < 0x70; ++at) FarPokeByte(0x40, at, 0);
        FarPokeByte(0x40, 0x70, 1);
    }
    uint16_t tick = static_cast<uint16_t>(state.ticks + 1);
    state.ticks = tick;
    for (int k = 0; k < state.keyCount; ++k)
        if (state.keys[k].tick == tick) {
            if (state.keys[k].ctrlBreak)
                CtrlBreak();
            else
                TypeKey(state.keys[k].key);
        }
    KeepScreen(tick, false);
}

uint32_t watchOldTick;              // the vector the hook chains to
uint32_t watchTickSs, watchTickEsp; // the interrupted stack
uint8_t watchTickStack[1024];
uint32_t watchOldIdle, watchOldMultiplex; // INT 28h's and INT 2Fh's before ours
uint32_t watchIdles, watchReleases;

extern char WatchTickHook[];
extern char WatchIdleHook[];
extern char WatchMultiplexHook[];
}

// INT 1Ch, the BIOS's hook on each timer tick: every register kept, our own
// data segment and stack for the C++ above, then on to the hook before ours.
asm(R"(
    .text
    .code16
    .globl WatchTickHook
WatchTickHook:
    pushal
    pushw %ds
    pushw %es
    pushw %fs
    pushw %gs
    pushw %cs
    popw %ds
    pushw %cs
    popw %es
    movw %ss, watchTickSs
    movl %esp, watchTickEsp
    movw %cs, %ax
    movw %ax, %ss
    movl $watchTickStack + 1024, %esp
    cld
    calll WatchOnTick
    movw %cs:watchTickSs, %ss
    movl %cs:watchTickEsp, %esp
    popw %gs
    popw %fs
    popw %es
    popw %ds
    popal
    ljmpw *%cs:watchOldTick

    # INT 28h and INT 2Fh: counted, then on to the handlers before ours. A
    # release of the time slice is held until the next interrupt, as a
    # multitasking host may hold it (DOSBox gives it straight back).
    .globl WatchIdleHook
WatchIdleHook:
    incl %cs:watchIdles
    ljmpw *%cs:watchOldIdle

    .globl WatchMultiplexHook
WatchMultiplexHook:
    cmpw $0x1680, %ax
    jne 1f
    incl %cs:watchReleases
    sti
    hlt
1:
    ljmpw *%cs:watchOldMultiplex
)");

namespace {} // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 1;
    char* c = argv[1];
    char* file = NextWord(c);
    char* word = NextWord(c);
    while (*word == '@' && state.keyCount < keySlots) {
        const char* at = word + 1;
        TimedKey& key = state.keys[state.keyCount++];
        key.tick = ReadNumber(at, 10);
        if (*at == ':') ++at;
        key.ctrlBreak = *at == 'B' || *at == 'b';
        key.key = key.ctrlBreak ? 0 : ReadNumber(at, 16);
        word = NextWord(c);
    }
    char* program = word;
    while (*c == ' ') ++c;

    uint16_t handle = CreateFile(file);
    if (!handle) return 1;
    KeepOnlyOurSegment();

    auto ours = [](const char* hook) {
        return static_cast<uint32_t>(OurSegment()) << 16 |
               static_cast<uint16_t>(reinterpret_cast<uintptr_t>(hook));
    };
    watchOldTick = GetVector(0x1C);
    watchOldIdle = GetVector(0x28);
    watchOldMultiplex = GetVector(0x2F);
    SetVector(0x1C, ours(WatchTickHook));
    SetVector(0x28, ours(WatchIdleHook));
    SetVector(0x2F, ours(WatchMultiplexHook));
    uint16_t returned;
    bool ran = RunChild(program, c, returned);
    SetVector(0x1C, watchOldTick);
    SetVector(0x28, watchOldIdle);
    SetVector(0x2F, watchOldMultiplex);
    KeepScreen(state.ticks, true);
    if (!ran) returned = 0xFFFF;
    uint8_t speaker = PortIn(0x61);

    for (int f = 0; f < state.framesKept; ++f) WriteFile(handle, &state.frames[f], sizeof(Frame));
    WriteFile(handle, &returned, sizeof returned);
    WriteFile(handle, &speaker, sizeof speaker);
    WriteFile(handle, &watchIdles, sizeof watchIdles);
    WriteFile(handle, &watchReleases, sizeof watchReleases);
    CloseFile(handle);
    return 0;
}
