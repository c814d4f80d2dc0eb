/*
 * Checks which command tails ask for text instead of a measurement, and what that text says,
 * reading it line by line through its count and index.
 */
#include "main/usage_text.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

struct RequestCase {
    const char* tail; // as the command tail gives it: upper-cased, leading blanks cut
    CommandRequest request;
};

TEST(UsageText, OnlyTheExactWordsAskForHelpOrTheVersion) {
    // The whole tail has to match: a trailing blank, an added argument or a shortened word makes
    // it a measurement.
    const RequestCase cases[] = {
        {"--HELP", CommandRequest::Help},       {"/?", CommandRequest::Help},
        {"--VERSION", CommandRequest::Version}, {"", CommandRequest::Measure},
        {"200", CommandRequest::Measure},       {"--HELP 200", CommandRequest::Measure},
        {"/? ", CommandRequest::Measure},       {"-H", CommandRequest::Measure},
        {"--HELPX", CommandRequest::Measure},   {"--VERS", CommandRequest::Measure},
        {"/", CommandRequest::Measure},         {"?", CommandRequest::Measure},
        {"/H", CommandRequest::Measure},        {"-?", CommandRequest::Measure},
    };
    for (const RequestCase& c : cases)
        EXPECT_EQ(RequestOfCommandTail(c.tail), c.request) << '"' << c.tail << '"';
}

TEST(UsageText, HelpNamesTheArgumentTheLevelsAndTheExitCodeInLinesThatFit) {
    std::string all;
    for (int i = 0; i < RequestTextLineCount(CommandRequest::Help); ++i) {
        const char* line = RequestTextLine(CommandRequest::Help, i);
        // The length is without a newline, so a line of 79 leaves the last column of an 80-column
        // row free.
        EXPECT_LE(std::strlen(line), 79u) << line;
        all += line;
        all += '\n';
    }
    // A search with rfind from position 0 can match only at the start, so the text must open with
    // these lines.
    EXPECT_EQ(all.rfind("Usage: VOLGAUGE [megabytes]\nTells how full the drive of the current "
                        "directory is.\n",
                        0),
              0u)
        << all;
    // The newlines are in the joined text, so a phrase broken across two lines is not found.
    for (const char* part : {"1,000,000 bytes", "87%", "NOTICE!", "WARNING!", "ATTENTION!",
                             "ERROR!", "exit code is always 0"})
        EXPECT_NE(all.find(part), std::string::npos) << part;
}

TEST(UsageText, TheVersionIsOneLineWithTheProgramsName) {
    ASSERT_EQ(RequestTextLineCount(CommandRequest::Version), 1);
    EXPECT_EQ(std::string(RequestTextLine(CommandRequest::Version, 0)), "VOLGAUGE 1.0.0");
    EXPECT_EQ(RequestTextLineCount(CommandRequest::Measure), 0);
}

} // namespace
