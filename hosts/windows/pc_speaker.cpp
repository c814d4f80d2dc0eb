// Windows lets a program reach no tone device that sounds without waiting:
// Beep() holds the caller for the whole tone (and on today's machines plays it
// on the sound card anyway). The speaker therefore uses the sound card.
#include "host/pc_speaker.h"

const char* pcSpeakerPath = nullptr;

bool PcSpeakerOpen() {
    return false;
}

void PcSpeakerTone(int) {}

void PcSpeakerClose() {}

void PcSpeakerEmergencyStop() {}
