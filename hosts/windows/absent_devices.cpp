// What Windows does not have: a PC speaker a program can reach without
// waiting. Beep() holds the caller for the whole tone (and on today's
// machines plays it on the sound card anyway), so the speaker uses the sound
// card.
#include "host/pc_speaker.h"

bool PcSpeakerOpen() {
    return false;
}
void PcSpeakerTone(int) {}
void PcSpeakerClose() {}
void PcSpeakerEmergencyStop() {}
