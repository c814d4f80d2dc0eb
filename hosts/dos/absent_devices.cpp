// What DOS does not have: no sound card it drives (the PC speaker serves),
// and no signals, so nothing ever wakes a wait.
#include "host/sound_card.h"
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

Waitable WakeChannelOpen() {
    return noWaitable;
}
void WakeChannelSignal() {}
void WakeChannelDrain() {}
