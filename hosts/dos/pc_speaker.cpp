// The PC speaker itself: the timer's channel 2 as a square wave, gated onto
// the speaker through port 61h.
#include "host/pc_speaker.h"

#include "hosts/dos/pc_ports.h"

namespace {
constexpr uint16_t pitControl = 0x43, pitChannel2 = 0x42, speakerPort = 0x61;
constexpr uint32_t pitHertz = 1'193'182;
} // namespace

bool PcSpeakerOpen() {
    return true;
}

void PcSpeakerTone(int frequency) {
    if (frequency <= 0) {
        PortOut(speakerPort, PortIn(speakerPort) & 0xFC);
        return;
    }
    uint32_t divisor = pitHertz / static_cast<uint32_t>(frequency);
    PortOut(pitControl, 0xB6); // channel 2, low then high byte, square wave
    PortOut(pitChannel2, static_cast<uint8_t>(divisor));
    PortOut(pitChannel2, static_cast<uint8_t>(divisor >> 8));
    PortOut(speakerPort, PortIn(speakerPort) | 0x03);
}

void PcSpeakerClose() {
    PcSpeakerTone(0);
}

void PcSpeakerEmergencyStop() {
    PcSpeakerTone(0);
}
