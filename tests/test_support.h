// Shared test helpers: faults raised as exceptions, a fresh console, and the
// bytes the terminal would have been sent.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "core/basic_string.h"
#include "core/runtime_error.h"
#include "host/terminal_output.h"
#include "tests/manual_clock.h"

struct RuntimeErrorRaised {
    RuntimeErrorCode code;
    ErrorSite site;
};

// Makes faults throw RuntimeErrorRaised; starts the text screen, the BIOS data,
// the speaker and the keyboard afresh; sends the terminal's bytes to a capture
// (a terminal that does not speak ECMA-48, so nothing is mirrored); and runs the
// manual clock.
class ConsoleTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
};

// Sends the terminal's bytes to the capture, for a terminal of `kind`.
void CaptureTerminal(const TerminalKind& kind);
// What the terminal was sent since the last call.
std::string TakeTerminalOutput();

// The characters of a screen row, columns `from` to `to`.
std::string ScreenText(int row, int from = 1, int to = 80);
uint8_t ScreenAttribute(int row, int column);

// An extended key as the PC's keyboard gives it: 0, then the scan code.
inline BasicString ExtendedKey(int scan) {
    return BasicString{'\0', static_cast<char>(scan)};
}
