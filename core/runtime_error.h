// Run-time errors: the faults the program cannot go on from, the message each
// shows, and where in the program it was raised.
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

// The code address an error report gives.
struct CodeAddress {
    uint16_t segment;
    uint16_t offset;
};

const char* RuntimeErrorMessage(RuntimeErrorCode code);

// "Overflow in line 0 of module VOLGAUGE at address 0000:0010"
std::string FormatRuntimeError(RuntimeErrorCode code, const ProgramModule& module,
                               CodeAddress address);

// What a fault ends in. The program names its error stop (the report on the
// console and the end) before it does anything that can fault; a stop never
// returns. `raisedFrom` is the return address of the call that raised it.
using RuntimeErrorStop = void (*)(RuntimeErrorCode code, const ErrorSite& site,
                                  const void* raisedFrom);
void SetRuntimeErrorStop(RuntimeErrorStop stop);

// Raises the fault: the error stop takes over. Without one the process aborts.
[[noreturn]] __attribute__((noinline)) void RuntimeError(RuntimeErrorCode code,
                                                         const ErrorSite& site);
