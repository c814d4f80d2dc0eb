// The run-time error stop: every fault the program cannot go on from ends here,
// with the message, where it happened, and exit code 0.
#pragma once
#include <cstdint>
#include <string>

enum class RuntimeErrorCode : int {
    IllegalFunctionCall = 5,
    Overflow = 6,
    DivisionByZero = 11,
    TypeMismatch = 13,
    OutOfStringSpace = 14,
    DeviceUnavailable = 68,
};

// A module of the program as the error report names it. The main program's
// report says "line 0 of"; a separate module's does not.
struct ProgramModule {
    const char* name;
    bool mainProgram;
    uint16_t segment;
};

extern const ProgramModule volgaugeModule;
extern const ProgramModule makewindModule;

// Where a fault is raised: the module and the offset of the faulting place in it.
struct ErrorSite {
    const ProgramModule* module;
    uint16_t offset;
};

const char* RuntimeErrorMessage(RuntimeErrorCode code);

// "Overflow in line 0 of module VOLGAUGE at address 0000:0010"
std::string FormatRuntimeError(RuntimeErrorCode code, const ErrorSite& site);

// Reports the error on the console and ends the program with exit code 0.
[[noreturn]] void RuntimeError(RuntimeErrorCode code, const ErrorSite& site);

// Tests install a hook that throws, so a fault can be observed without the
// process ending. The hook must not return.
using RuntimeErrorHook = void (*)(RuntimeErrorCode code, const ErrorSite& site);
extern RuntimeErrorHook runtimeErrorHook;
