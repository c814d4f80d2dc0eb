/*
 * Loads 16-bit samples, raw or from a WAVE container, and recovers the tones in them with their
 * start and end times. The measurement turns sign changes into crossing times, groups evenly
 * spaced crossings into tones, takes each frequency from its group's whole span, and then solves
 * for the moments where one tone gives way to the next. Times count from the first sample.
 */
#include "tests/pcm_analysis.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

namespace {
constexpr double sampleRate = 48000;
}

std::vector<int16_t> ReadSamples(const std::string& path) {
    // Samples are taken in the host's byte order with no header. A file that can't be opened gives
    // an empty vector, and an odd last byte is dropped.
    std::ifstream in(path, std::ios::binary);
    std::vector<int16_t> samples;
    int16_t s;
    while (in.read(reinterpret_cast<char*>(&s), sizeof s)) samples.push_back(s);
    return samples;
}

namespace {
uint32_t LittleEndian(const std::string& bytes, size_t at, int size) {
    uint32_t value = 0;
    // Starts at the highest byte: 80 BB 00 00 gives 0xBB80, or 48000. The cast keeps a negative
    // char from spreading its sign over the upper bits.
    for (int i = size - 1; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
    return value;
}
} // namespace

std::vector<int16_t> ReadWaveSamples(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int16_t> samples;
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0)
        return samples;
    int channels = 0;
    for (size_t at = 12; at + 8 <= bytes.size();) {
        std::string id = bytes.substr(at, 4);
        size_t size = LittleEndian(bytes, at + 4, 4), body = at + 8;
        // A chunk that claims more than the file holds is cut to what is there.
        if (body + size > bytes.size()) size = bytes.size() - body;
        if (id == "fmt " && size >= 16) {
            bool pcm16 =
                LittleEndian(bytes, body, 2) == 1 && LittleEndian(bytes, body + 14, 2) == 16;
            if (!pcm16 || LittleEndian(bytes, body + 4, 4) != sampleRate) return samples;
            channels = static_cast<int>(LittleEndian(bytes, body + 2, 2));
        } else if (id == "data" && channels > 0) {
            // With two channels each step is 4 bytes and the first 2 are kept; an incomplete last
            // frame is left out.
            for (size_t s = body; s + 2 * channels <= body + size; s += 2 * channels)
                samples.push_back(static_cast<int16_t>(LittleEndian(bytes, s, 2)));
            return samples;
        }
        // RIFF pads chunks to even length: a body at 20 of size 5 puts the next header at 26.
        at = body + size + (size & 1);
    }
    return samples;
}

// Tones from the zero crossings of a phase-continuous square wave. Within a
// tone the half-periods agree; where the frequency changes, the boundary is
// where the phase between the last crossing of one tone and the first of the
// next adds up to half a cycle.
std::vector<MeasuredTone> MeasureTones(const std::vector<int16_t>& samples) {
    std::vector<double> crossings;
    size_t first = 0, last = 0;
    bool any = false;
    int previous = 0;
    for (size_t i = 0; i < samples.size(); ++i) {
        // Zeros are silence and have no sign, so they neither make a crossing nor extend the
        // sound.
        if (samples[i] == 0) continue;
        if (!any) first = i, any = true;
        last = i;
        int sign = samples[i] > 0 ? 1 : -1;
        // The crossing lies between two samples, hence the half sample back.
        if (previous != 0 && sign != previous) crossings.push_back((double(i) - 0.5) / sampleRate);
        previous = sign;
    }
    std::vector<MeasuredTone> tones;
    if (!any || crossings.size() < 4) return tones;
    // Group runs of crossings with the same spacing (within 3 %).
    struct Group {
        size_t from, to; // crossing indices
    };
    std::vector<Group> groups;
    size_t start = 0;
    for (size_t i = 1; i + 1 < crossings.size(); ++i) {
        double a = crossings[i] - crossings[i - 1], b = crossings[i + 1] - crossings[i];
        // The extra 1.5 samples absorb rounding to whole samples. At 1000 Hz a half-period is 24
        // samples, so a difference of up to 2.22 samples still counts as equal.
        if (std::abs(a - b) > 0.03 * std::max(a, b) + 1.5 / sampleRate) {
            groups.push_back({start, i});
            // The interval from i to i + 1 may hold the change of tone, so it belongs to neither
            // group.
            start = i + 1;
        }
    }
    groups.push_back({start, crossings.size() - 1});
    std::vector<double> frequencies;
    std::vector<Group> kept;
    for (const Group& g : groups) {
        if (g.to <= g.from + 2) continue; // a straddling half-period, not a tone
        // Two crossings make a cycle: 10 intervals over 0.005 s are 1000 Hz.
        frequencies.push_back(double(g.to - g.from) / (2 * (crossings[g.to] - crossings[g.from])));
        kept.push_back(g);
    }
    double soundStart = double(first) / sampleRate, soundEnd = double(last + 1) / sampleRate;
    for (size_t k = 0; k < kept.size(); ++k) {
        MeasuredTone tone{frequencies[k], soundStart, soundEnd};
        if (k > 0)
            tones.back().end = tone.start = [&] {
                double fa = frequencies[k - 1], fb = frequencies[k];
                double ta = crossings[kept[k - 1].to], tb = crossings[kept[k].from];
                // Crossings between the groups each add half a cycle.
                double halves = double(kept[k].from - kept[k - 1].to);
                // Solves fa * (t - ta) + fb * (tb - t) = 0.5 * halves for t. With 1000 Hz up to
                // 0.010 s, 500 Hz from 0.0108 s and one half, t is 5.1 / 500 = 0.0102 s.
                return (0.5 * halves + fa * ta - fb * tb) / (fa - fb);
            }();
        tones.push_back(tone);
    }
    return tones;
}
