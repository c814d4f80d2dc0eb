/*
 * Matches the command tail against a few fixed words and serves the answer from constant tables. A
 * caller gets the request first, then its line count, then the lines from index 0 up. Limits
 * quoted in the help are compared with usage_level.h during the build, so changing only one side
 * stops it.
 */
#include "main/usage_text.h"

#include "host/call_interrupt.h"
#include "main/usage_level.h"

#ifndef VOLGAUGE_VERSION
// A definition from the build must be a string literal too, since versionLines joins it to another
// literal.
#define VOLGAUGE_VERSION "unknown"
#endif

namespace {

struct RequestWord {
    const char* tail;
    CommandRequest request;
};

constexpr RequestWord requestWords[] = {
    {"--HELP", CommandRequest::Help},
    {"/?", CommandRequest::Help},
    {"--VERSION", CommandRequest::Version},
};

// The assertions below pick lines by index, so a line added or removed above them means
// renumbering. The null entry keeps its place in the count and is replaced in RequestTextLine.
constexpr const char* helpLines[] = {
    "Usage: VOLGAUGE [megabytes]",
    nullptr, // the host's measuredDriveLine
    "",
    "  megabytes  the drive's capacity in megabytes of 1,000,000 bytes; needed",
    "             only where the drive has too many clusters to be measured",
    "",
    "Below 87% it prints one line: \"This disk drive is 45% full.\"",
    "From 87% it clears the screen and shows an alert, then waits for a key:",
    "NOTICE! to 89%, WARNING! to 94%, ATTENTION! from 95%, with tones.",
    "ERROR! says when the drive cannot be measured without its capacity.",
    "The exit code is always 0.",
};

// The help spells the thresholds out; the build checks that it names the
// levels' own: a percentage written as its digits and a '%'.
constexpr bool SaysPercent(const char* text, int percent) {
    for (const char* at = text; *at != '\0'; ++at) {
        // Starts only at a number's first digit, so the 87 within "187%" does not count as 87%.
        if (at != text && at[-1] >= '0' && at[-1] <= '9') continue;
        int value = 0;
        const char* digit = at;
        for (; *digit >= '0' && *digit <= '9'; ++digit) value = value * 10 + (*digit - '0');
        // Without a digit before it, a lone '%' would pass for 0%.
        if (digit != at && *digit == '%' && value == percent) return true;
    }
    return false;
}
static_assert(SaysPercent(helpLines[6], noticePercent), "the report's limit");
static_assert(SaysPercent(helpLines[7], noticePercent), "NOTICE!'s start");
// A level ends one below the next one's start: 90 - 1 gives the 89% in the text.
static_assert(SaysPercent(helpLines[8], warningPercent - 1), "NOTICE!'s end");
static_assert(SaysPercent(helpLines[8], attentionPercent - 1), "WARNING!'s end");
static_assert(SaysPercent(helpLines[8], attentionPercent), "ATTENTION!'s start");

constexpr const char* versionLines[] = {
    "VOLGAUGE " VOLGAUGE_VERSION,
};

} // namespace

CommandRequest RequestOfCommandTail(const BasicString& commandTail) {
    for (const RequestWord& word : requestWords)
        if (commandTail == word.tail) return word.request;
    return CommandRequest::Measure;
}

int RequestTextLineCount(CommandRequest request) {
    switch (request) {
    case CommandRequest::Help:
        return static_cast<int>(sizeof helpLines / sizeof helpLines[0]);
    case CommandRequest::Version:
        return static_cast<int>(sizeof versionLines / sizeof versionLines[0]);
    case CommandRequest::Measure:
        break;
    }
    return 0;
}

// The index must be below the request's line count. Measure has a count of 0, so it must not be
// asked for a line: it would get the version's.
const char* RequestTextLine(CommandRequest request, int index) {
    if (request != CommandRequest::Help) return versionLines[index];
    return helpLines[index] ? helpLines[index] : measuredDriveLine;
}
