/*
 * Puts a test between the console code and its surroundings: faults come back as C++ exceptions,
 * terminal bytes gather in one string, and screen cells are read straight from video memory.
 */
#include "tests/test_support.h"

#include "console/text_screen.h"
#include "host/keyboard.h"
#include "host/pc_video.h"
#include "host/speaker.h"

namespace {

[[noreturn]] void ThrowRuntimeError(RuntimeErrorCode code, const ErrorSite& site, const void*) {
    throw RuntimeErrorRaised{code, site};
}

std::string captured;

void Capture(std::string_view bytes) {
    captured += bytes;
}

} // namespace

void CaptureTerminal(const TerminalKind& kind) {
    captured.clear();
    TerminalOutputAttach(Capture, kind);
}

std::string TakeTerminalOutput() {
    // What the terminal has when the program next waits.
    TerminalOutputSettle();
    std::string out;
    // The swap empties the capture as it hands the bytes over, so the next call starts from
    // nothing.
    out.swap(captured);
    return out;
}

void ConsoleTest::SetUp() {
    SetRuntimeErrorStop(ThrowRuntimeError);
    ClockUseManual(1'000'000'000);
    TextScreenReset();
    ResetPcVideo();
    SpeakerReset();
    KeyboardAttach(noWaitable, false);
    CaptureTerminal(TerminalKind{});
}

void ConsoleTest::TearDown() {
    SpeakerReset();
    SetRuntimeErrorStop(nullptr);
    ClockUseReal();
}

std::string ScreenText(int row, int from, int to) {
    std::string text;
    // A cell is two bytes, the character first: row 2, column 1 is byte 160.
    for (int column = from; column <= to; ++column)
        text += static_cast<char>(videoBuffer[((row - 1) * 80 + column - 1) * 2]);
    return text;
}

uint8_t ScreenAttribute(int row, int column) {
    // The attribute is the cell's second byte: row 1, column 80 is byte 159.
    return videoBuffer[((row - 1) * 80 + column - 1) * 2 + 1];
}
