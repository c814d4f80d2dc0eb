// The four full-screen alerts: ERROR!, NOTICE!, WARNING! and ATTENTION!.
#pragma once
#include <cstdint>

#include "main/usage_level.h"

// The ten box arguments of an alert, in call order.
struct AlertBox {
    int16_t top, left, bottom, right, style, foreground, background, explode, shadow;
    const char* title;
};

struct AlertTextLine {
    int16_t row;
    const char* text;
};

struct AlertTone {
    int16_t frequency;
    int16_t ticks;
};

struct AlertScreen {
    UsageLevel level;
    AlertBox box;
    AlertTextLine lines[5];
    int lineCount;
    AlertTone tones[4]; // one pass of the pattern
    int toneCount;
    int repetitions;
    int16_t finalRow, finalColumn;
    bool promptAndKeyWait;
};

constexpr int16_t alertTextColumn = 23;

extern const AlertScreen alertScreens[4];
// The screen of every level but Plain, which has none.
const AlertScreen& AlertScreenFor(UsageLevel level);

// The screen's tone pattern: each pass sounds its tones in order, each tone
// returning as soon as it has started.
void PlayTonePattern(const AlertScreen& screen);

// Clears the screen, grows the level's box, prints its text, sounds its
// signal and, except for TooBig, asks for a key and waits for it.
void ShowAlert(UsageLevel level);
