// DOS has no sound card the program drives: the PC speaker serves.
#include "host/sound_card.h"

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
