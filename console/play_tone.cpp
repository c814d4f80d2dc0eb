/*
 * Checks a tone's range, then schedules it and waits only until the time the speaker hands back.
 */
#include "console/play_tone.h"

#include "core/runtime_error.h"
#include "host/event_wait.h"
#include "host/speaker.h"

namespace {
constexpr ErrorSite toneSite = {&volgaugeModule, 0x0150};
} // namespace

void PlayTone(int frequency, int ticks) {
    // Checked before the zero-tick case, so 36 Hz with 0 ticks is still an error.
    if (frequency < 37 || frequency > 32767 || ticks < 0 || ticks > 65535)
        RuntimeError(RuntimeErrorCode::IllegalFunctionCall, toneSite);
    if (ticks == 0) {
        SpeakerSilence();
        return;
    }
    AwaitEvent(SpeakerScheduleTone(frequency, ticks), noWaitable);
}

void SpeakerWaitUntilSilent() {
    AwaitEvent(SpeakerSilentFrom(), noWaitable);
}
