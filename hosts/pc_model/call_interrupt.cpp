#include "host/call_interrupt.h"

#include "hosts/pc_model/disk_free_space.h"

const char measuredDriveLine[] = "Tells how full the drive of the current directory is.";

namespace {

constexpr uint16_t carryFlag = 0x0001;
constexpr uint8_t getDiskFreeSpace = 0x36;

uint8_t High(int16_t value) {
    return static_cast<uint8_t>(static_cast<uint16_t>(value) >> 8);
}

// The DOS services of interrupt 21h that this host stands in for.
void DosServices(Registers& cpu) {
    if (High(cpu.ax) == getDiskFreeSpace) {
        AnswerGetDiskFreeSpace(cpu);
        return;
    }
    // Any other function: "invalid function", as DOS answers it.
    cpu.ax = 0x0001;
    cpu.flags = static_cast<int16_t>(static_cast<uint16_t>(cpu.flags) | carryFlag);
}

} // namespace

void CallInterrupt(int16_t& interruptNumber, const Registers& input, Registers& output) {
    Registers cpu = input;
    if (interruptNumber < 0 || interruptNumber > 255) {
        interruptNumber = -1;
        return;
    }
    cpu.flags = static_cast<int16_t>(static_cast<uint16_t>(cpu.flags) & inputFlagsMask);
    // Other vectors have no handler on this host beyond an immediate return.
    if (interruptNumber == dosInterrupt) DosServices(cpu);
    output = cpu;
}
