// The PC speaker as the kernel offers it: an input device that takes
// EV_SND / SND_TONE events. The kernel keeps a tone sounding after the process
// dies, so every way out stops it first.
#pragma once

// The device to try first. Tests point it at a file of their own.
extern const char* pcSpeakerPath;

bool PcSpeakerOpen();
// Sounds `frequency` Hz until the next call; 0 stops.
void PcSpeakerTone(int frequency);
void PcSpeakerClose();
// Stops the tone from a signal handler: one write, nothing else.
void PcSpeakerEmergencyStop();
