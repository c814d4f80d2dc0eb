/*
 * Builds the text of run-time errors and ends the program when one is raised. The one error stop,
 * kept in a file-wide state, is set by SetRuntimeErrorStop and called by RuntimeError. Formatting
 * is separate: it works only from its arguments and the message table.
 */
#include "core/runtime_error.h"

#include <cstdio>
#include <cstdlib>

const ProgramModule volgaugeModule = {"VOLGAUGE", true, 0x0000};
const ProgramModule makewindModule = {"MAKEWIND", false, 0x0001};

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

struct RuntimeErrorState {
    RuntimeErrorStop stop = nullptr;
};
RuntimeErrorState state;

} // namespace

const char* RuntimeErrorMessage(RuntimeErrorCode code) {
    for (const ErrorMessage& m : errorMessages)
        if (m.code == code) return m.text;
    // For a code that has no entry in the table.
    return "Unprintable error";
}

namespace {

// Four upper-case hex digits.
void AppendHexWord(std::string& text, unsigned value) {
    // Highest digit first; bits above the low 16 are dropped, so 0x130 gives "0130".
    for (int shift = 12; shift >= 0; shift -= 4) text += "0123456789ABCDEF"[(value >> shift) & 15];
}

} // namespace

std::string FormatRuntimeError(RuntimeErrorCode code, const ProgramModule& module,
                               CodeAddress address) {
    // The address comes from the caller; module.segment is not consulted here.
    std::string text = RuntimeErrorMessage(code);
    text += " in ";
    if (module.mainProgram) text += "line 0 of ";
    text += "module ";
    text += module.name;
    text += " at address ";
    AppendHexWord(text, address.segment);
    text += ':';
    AppendHexWord(text, address.offset);
    return text;
}

void SetRuntimeErrorStop(RuntimeErrorStop stop) {
    state.stop = stop;
}

void RuntimeError(RuntimeErrorCode code, const ErrorSite& site) {
    // The return address is the raising call's only while this function is not inlined, hence
    // noinline in its declaration.
    if (state.stop) state.stop(code, site, __builtin_return_address(0));
    // Reached with no stop set, or if one returns, which keeps the noreturn promise.
    std::abort();
}
