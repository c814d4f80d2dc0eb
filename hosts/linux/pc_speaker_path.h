// Linux's PC speaker is the kernel's input device for it, which takes
// EV_SND / SND_TONE events. The speaker is looked for in the input devices'
// directory: by its own name first, then among the event devices for one that
// sounds tones. Tests point it at a directory of their own.
#pragma once

extern const char* inputDevicesDirectory;
