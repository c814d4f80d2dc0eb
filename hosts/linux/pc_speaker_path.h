// Linux's PC speaker is the kernel's input device for it, which takes
// EV_SND / SND_TONE events. This is the device the speaker tries first; tests
// point it at a file of their own.
#pragma once

extern const char* pcSpeakerPath;
