/*
 * Keeps what differs between the alerts as constant data and draws each of them with one routine.
 * ShowAlert finds the level's entry and follows it from the box to the final cursor position,
 * where it either returns or prompts for a key. The loops go by lineCount and toneCount, so these
 * must match the filled part of their arrays.
 */
#include "main/alert_screens.h"

#include <cstdlib>

#include "console/play_tone.h"
#include "console/text_screen.h"
#include "core/basic_string.h"
#include "host/keyboard.h"
#include "host/speaker.h"
#include "window/border_styles.h"
#include "window/make_window.h"

constexpr int16_t single = static_cast<int16_t>(BorderStyle::Single);

// clang-format off
const AlertScreen alertScreens[4] = {
    {.level = UsageLevel::TooBig,
     .box = {.top = 8, .left = 19, .bottom = 13, .right = 60, .style = single,
             .foreground = 14, .background = 0, .explode = 1, .shadow = 0, .title = "ERROR!"},
     .lines = {{9, "This drive is too big to auto-detect"},
               {10, "the size.  Use a command line "},
               {11, "parameter to indicate the number of"},
               {12, "Megabytes. IE: VOLGAUGE 200"}},
     .lineCount = 4, .tones = {}, .toneCount = 0, .repetitions = 0,
     .finalRow = 23, .finalColumn = 1, .promptAndKeyWait = false},
    {.level = UsageLevel::Notice,
     .box = {.top = 9, .left = 19, .bottom = 13, .right = 60, .style = single,
             .foreground = 14, .background = 0, .explode = 1, .shadow = 0, .title = "NOTICE!"},
     .lines = {{9, "\aThis drive is getting full!"},
               {10, "Currently there is more than"},
               {11, "85% of it in use. This would be"},
               {12, "A good time to archive some things."}},
     .lineCount = 4, .tones = {}, .toneCount = 0, .repetitions = 0,
     .finalRow = 13, .finalColumn = 32, .promptAndKeyWait = true},
    {.level = UsageLevel::Warning,
     .box = {.top = 9, .left = 19, .bottom = 13, .right = 60, .style = single,
             .foreground = 142, .background = 0, .explode = 1, .shadow = 0, .title = "WARNING!"},
     .lines = {{10, "This drive is almost full!"},
               {11, "Currently there is more than"},
               {12, "90% of it in use."}},
     .lineCount = 3, .tones = {{700, 5}, {100, 7}}, .toneCount = 2, .repetitions = 3,
     .finalRow = 13, .finalColumn = 32, .promptAndKeyWait = true},
    {.level = UsageLevel::Attention,
     .box = {.top = 9, .left = 19, .bottom = 14, .right = 60, .style = single,
             .foreground = 140, .background = 0, .explode = 1, .shadow = 0, .title = "ATTENTION!"},
     .lines = {{9, "This hard drive is full!"},
               {10, "Currently there is more than"},
               {11, "95% of it in use. System performance"},
               {12, "may be compromised. Archiving must"},
               {13, "be done now to free some disk space."}},
     .lineCount = 5, .tones = {{1000, 2}, {500, 1}, {700, 2}, {3000, 5}}, .toneCount = 4,
     .repetitions = 7, .finalRow = 14, .finalColumn = 32, .promptAndKeyWait = true},
};
// clang-format on

const AlertScreen& AlertScreenFor(UsageLevel level) {
    // Searched by level because the table's order is not the enum's: Notice has the value 2 but
    // stands at index 1, as Plain has no entry.
    for (const AlertScreen& screen : alertScreens)
        if (screen.level == level) return screen;
    // Plain has no screen: asking for one is a fault of the program itself.
    std::abort();
}

void PlayTonePattern(const AlertScreen& screen) {
    // Warning makes 3 passes of 2 tones, 6 calls in all, and Attention 7 of 4, 28 calls. With 0
    // repetitions nothing sounds.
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
    // Copying the box copies only the pointer to its title, so the text needs a string of its own.
    BasicString title = box.title;
    MakeWindow(box.top, box.left, box.bottom, box.right, box.style, box.foreground, box.background,
               box.explode, box.shadow, title);

    // Rows are screen rows, not offsets into the box: Warning's box starts at row 9 and its text
    // at row 10, which leaves the first row empty. From column 23 a text has 38 columns up to the
    // box's right edge at 60.
    for (int i = 0; i < screen.lineCount; ++i) {
        PlaceCursor(screen.lines[i].row, alertTextColumn);
        PrintLine(screen.lines[i].text);
    }
    PlayTonePattern(screen);
    // Where a key is awaited this is the last row inside the box, such as row 13 for Notice. For
    // TooBig it is row 23, well below the box.
    PlaceCursor(screen.finalRow, screen.finalColumn);

    // TooBig leaves with the colours unchanged; RunVolgauge sets them after the return.
    if (!screen.promptAndKeyWait) return;
    PrintLine("Press a key...");
    WaitForKey();
    SetColours(7, 0);
    // The prompt on row 13 has already moved the cursor to row 14; this empty line takes it to row
    // 15, where the shell goes on.
    PrintLine("");
}
