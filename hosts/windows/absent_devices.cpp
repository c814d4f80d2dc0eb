// What Windows does not have, or does for the program.
//
// No PC speaker a program can reach without waiting: Beep() holds the caller
// for the whole tone (and on today's machines plays it on the sound card
// anyway). The speaker therefore uses the sound card.
//
// No standard handle to open: one that was never given is null, writes to it
// fail and go nowhere, and the program opens its devices by handle, never by
// number, so no file can take a standard handle's place.
#include "host/pc_speaker.h"
#include "host/standard_descriptors.h"

bool PcSpeakerOpen() {
    return false;
}
void PcSpeakerTone(int) {}
void PcSpeakerClose() {}
void PcSpeakerEmergencyStop() {}

void OpenClosedStandardDescriptors() {}
