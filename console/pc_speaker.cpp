/*
 * A speaker that never opens; tones, closing and emergency stop do nothing.
 */
#include "console/pc_speaker.h"

bool PcSpeakerOpen() {
    return false;
}
void PcSpeakerTone(int) {}
void PcSpeakerClose() {}
void PcSpeakerEmergencyStop() {}
const char* pcSpeakerPath = "/dev/input/by-path/platform-pcspkr-event-spkr";
