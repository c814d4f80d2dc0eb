// Tones measured from captured PCM: 16-bit mono samples at 48 kHz of a
// phase-continuous square wave, as the program writes them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct MeasuredTone {
    double frequency;
    double start, end; // seconds from the start of the capture
};

std::vector<int16_t> ReadSamples(const std::string& path);
// The first channel of a RIFF WAVE file of 16-bit samples at 48 kHz, or
// nothing if the file is not one.
std::vector<int16_t> ReadWaveSamples(const std::string& path);
std::vector<MeasuredTone> MeasureTones(const std::vector<int16_t>& samples);
