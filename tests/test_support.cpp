#include "tests/test_support.h"

#include "console/clock.h"
#include "console/terminal_output.h"
#include "console/text_screen.h"
#include "window/pc_video.h"

namespace {
[[noreturn]] void ThrowRuntimeError(RuntimeErrorCode code, const ErrorSite& site) {
    throw RuntimeErrorRaised{code, site};
}
} // namespace

void ConsoleTest::SetUp() {
    runtimeErrorHook = ThrowRuntimeError;
    ResetTextScreenForTest();
    ResetPcVideo();
    TerminalOutputResetForTest(false, 25, 80, true);
    ClockUseManual(1'000'000'000);
}

void ConsoleTest::TearDown() {
    runtimeErrorHook = nullptr;
    ClockUseReal();
}

std::string ScreenText(int row, int from, int to) {
    std::string text;
    for (int column = from; column <= to; ++column)
        text += static_cast<char>(videoBuffer[((row - 1) * 80 + column - 1) * 2]);
    return text;
}

uint8_t ScreenAttribute(int row, int column) {
    return videoBuffer[((row - 1) * 80 + column - 1) * 2 + 1];
}
