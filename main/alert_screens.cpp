#include "main/alert_screens.h"

#include <cstdlib>

#include "core/basic_string.h"
#include "host/keyboard.h"
#include "host/speaker.h"
#include "console/play_tone.h"
#include "console/text_screen.h"
#include "window/border_styles.h"
#include "window/make_window.h"

// clang-format off
constexpr int16_t single = static_cast<int16_t>(BorderStyle::Single);

const AlertScreen alertScreens[4] = {
    {UsageLevel::TooBig,
     {8, 19, 13, 60, single, 14, 0, 1, 0, "ERROR!"},
     {{9, "This drive is too big to auto-detect"},
      {10, "the size.  Use a command line "},
      {11, "parameter to indicate the number of"},
      {12, "Megabytes. IE: VOLGAUGE 200"}},
     4, {}, 0, 0, 23, 1, false},
    {UsageLevel::Notice,
     {9, 19, 13, 60, single, 14, 0, 1, 0, "NOTICE!"},
     {{9, "\aThis drive is getting full!"},
      {10, "Currently there is more than"},
      {11, "85% of it in use. This would be"},
      {12, "A good time to archive some things."}},
     4, {}, 0, 0, 13, 32, true},
    {UsageLevel::Warning,
     {9, 19, 13, 60, single, 142, 0, 1, 0, "WARNING!"},
     {{10, "This drive is almost full!"},
      {11, "Currently there is more than"},
      {12, "90% of it in use."}},
     3, {{700, 5}, {100, 7}}, 2, 3, 13, 32, true},
    {UsageLevel::Attention,
     {9, 19, 14, 60, single, 140, 0, 1, 0, "ATTENTION!"},
     {{9, "This hard drive is full!"},
      {10, "Currently there is more than"},
      {11, "95% of it in use. System performance"},
      {12, "may be compromised. Archiving must"},
      {13, "be done now to free some disk space."}},
     5, {{1000, 2}, {500, 1}, {700, 2}, {3000, 5}}, 4, 7, 14, 32, true},
};
// clang-format on

const AlertScreen& AlertScreenFor(UsageLevel level) {
    for (const AlertScreen& screen : alertScreens)
        if (screen.level == level) return screen;
    // Plain has no screen: asking for one is a fault of the program itself.
    std::abort();
}

void PlayTonePattern(const AlertScreen& screen) {
    for (int pass = 1; pass <= screen.repetitions; ++pass)
        for (int t = 0; t < screen.toneCount; ++t)
            PlayTone(screen.tones[t].frequency, screen.tones[t].ticks);
}

void ShowAlert(UsageLevel level) {
    const AlertScreen& screen = AlertScreenFor(level);
    ClearScreen();
    // The sound device opens now, ahead of the tones, so a sleeping sink has
    // woken by the time they are due.
    if (screen.toneCount > 0) PrepareSpeaker();

    // MakeWindow writes into its arguments: it gets fresh copies.
    AlertBox box = screen.box;
    BasicString title = box.title;
    MakeWindow(box.top, box.left, box.bottom, box.right, box.style, box.foreground, box.background,
               box.explode, box.shadow, title);

    for (int i = 0; i < screen.lineCount; ++i) {
        PlaceCursor(screen.lines[i].row, alertTextColumn);
        PrintLine(screen.lines[i].text);
    }
    PlayTonePattern(screen);
    PlaceCursor(screen.finalRow, screen.finalColumn);

    if (!screen.promptAndKeyWait) return;
    PrintLine("Press a key...");
    WaitForKey();
    SetColours(7, 0);
    PrintLine("");
}
