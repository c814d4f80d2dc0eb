#include "tests/pcm_analysis.h"

#include <algorithm>
#include <cmath>
#include <fstream>

namespace {
constexpr double sampleRate = 48000;
}

std::vector<int16_t> ReadSamples(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<int16_t> samples;
    int16_t s;
    while (in.read(reinterpret_cast<char*>(&s), sizeof s)) samples.push_back(s);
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
        if (samples[i] == 0) continue;
        if (!any) first = i, any = true;
        last = i;
        int sign = samples[i] > 0 ? 1 : -1;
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
        if (std::abs(a - b) > 0.03 * std::max(a, b) + 1.5 / sampleRate) {
            groups.push_back({start, i});
            start = i + 1;
        }
    }
    groups.push_back({start, crossings.size() - 1});
    std::vector<double> frequencies;
    std::vector<Group> kept;
    for (const Group& g : groups) {
        if (g.to <= g.from + 2) continue; // a straddling half-period, not a tone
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
                return (0.5 * halves + fa * ta - fb * tb) / (fa - fb);
            }();
        tones.push_back(tone);
    }
    return tones;
}
