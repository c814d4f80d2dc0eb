// The PC speaker: a tone at a frequency until the next. It may keep sounding
// after the process dies (the kernel's device does, and so does the PC's
// timer), so every way out stops it first.
#pragma once

bool PcSpeakerOpen();
// Sounds `frequency` Hz until the next call; 0 stops.
void PcSpeakerTone(int frequency);
void PcSpeakerClose();
// Stops the tone from a signal handler: one write, nothing else.
void PcSpeakerEmergencyStop();
