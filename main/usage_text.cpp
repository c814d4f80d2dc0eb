#include "main/usage_text.h"

#ifndef VOLGAUGE_VERSION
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

constexpr const char* helpLines[] = {
    "Usage: VOLGAUGE [megabytes]",
    "Tells how full the drive of the current directory is.",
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

const char* RequestTextLine(CommandRequest request, int index) {
    return request == CommandRequest::Help ? helpLines[index] : versionLines[index];
}
