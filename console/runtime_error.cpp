/*
 * Turns an error code and its site into a one-line report, prints it and ends the program, pausing
 * for a key first when the console is interactive. A hook, if set, gets the error before anything
 * is printed.
 */
#include "console/runtime_error.h"

#include <cstdio>

#include "console/end_program.h"
#include "console/keyboard.h"
#include "console/terminal_modes.h"
#include "console/text_screen.h"

const ProgramModule volgaugeModule = {"VOLGAUGE", true, 0x0000};
const ProgramModule makewindModule = {"MAKEWIND", false, 0x0001};

RuntimeErrorHook runtimeErrorHook = nullptr;

namespace {

struct ErrorMessage {
    RuntimeErrorCode code;
    const char* text;
};

constexpr ErrorMessage errorMessages[] = {
    {RuntimeErrorCode::IllegalFunctionCall, "Illegal function call"},
    {RuntimeErrorCode::Overflow, "Overflow"},
    {RuntimeErrorCode::DivisionByZero, "Division by zero"},
    {RuntimeErrorCode::TypeMismatch, "Type mismatch"},
    {RuntimeErrorCode::OutOfStringSpace, "Out of string space"},
    {RuntimeErrorCode::DeviceUnavailable, "Device unavailable"},
};

} // namespace

const char* RuntimeErrorMessage(RuntimeErrorCode code) {
    // A code with no entry in the table falls through to the generic text.
    for (const ErrorMessage& m : errorMessages)
        if (m.code == code) return m.text;
    return "Unprintable error";
}

std::string FormatRuntimeError(RuntimeErrorCode code, const ErrorSite& site) {
    // Two 16-bit values at four hex digits each, a colon and the terminator take 10 bytes: segment
    // 0 and offset 0x0150 give 0000:0150.
    char address[16];
    std::snprintf(address, sizeof address, "%04X:%04X", site.module->segment, site.offset);
    std::string text = RuntimeErrorMessage(code);
    text += " in ";
    if (site.module->mainProgram) text += "line 0 of ";
    text += "module ";
    text += site.module->name;
    text += " at address ";
    text += address;
    return text;
}

void RuntimeError(RuntimeErrorCode code, const ErrorSite& site) {
    // A hook that throws leaves from here, so nothing is printed.
    if (runtimeErrorHook) runtimeErrorHook(code, site);

    PrintOnNewLine(FormatRuntimeError(code, site));
    // With input or output redirected, the program ends without waiting for a key.
    if (ConsoleIsInteractive()) {
        PrintLine("");
        PrintText("Hit any key to return to system");
        // Only a key pressed after the message counts.
        DiscardTypeahead();
        while (PollKey().empty()) AwaitKeyboard();
    }
    EndProgram();
}
