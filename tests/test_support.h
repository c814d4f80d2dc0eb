// Shared test helpers: faults raised as exceptions, and a fresh console.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "console/runtime_error.h"

struct RuntimeErrorRaised {
    RuntimeErrorCode code;
    ErrorSite site;
};

// Installs a runtime-error hook that throws RuntimeErrorRaised, resets the text
// screen, the terminal copy (mirroring off, nothing written) and the BIOS data.
class ConsoleTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
};

// The characters of a screen row, columns `from` to `to`.
std::string ScreenText(int row, int from = 1, int to = 80);
uint8_t ScreenAttribute(int row, int column);
