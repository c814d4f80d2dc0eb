// What DOS does not have, or does for the program: no sound card it drives
// (the PC speaker serves), the standard handles opened by DOS itself, and no
// signals, so nothing ever wakes a wait.
#include "host/sound_card.h"
#include "host/standard_descriptors.h"
#include "host/wake_channel.h"

bool SoundCardOpen() {
    return false;
}
void SoundCardSchedule(int, Nanoseconds, Nanoseconds) {}
void SoundCardCut(Nanoseconds) {}
void SoundCardService(Nanoseconds) {}
Nanoseconds SoundCardNextDeadline(Nanoseconds) {
    return forever;
}
void SoundCardClose() {}

void OpenClosedStandardDescriptors() {}

Waitable WakeChannelOpen() {
    return noWaitable;
}
void WakeChannelSignal() {}
void WakeChannelDrain() {}
