/*
 * A sound card that never opens, asks for no service and ignores every other call.
 */
#include "console/sound_card.h"

#include "console/event_wait.h"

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
