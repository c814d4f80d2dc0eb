// Fuzzes the size parameter's road: the arguments joined into the command tail,
// then read as a number. A fault must come out as a run-time error, nothing else.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/command_tail.h"
#include "core/numbers.h"
#include "core/runtime_error.h"

namespace {
struct Raised {};
[[noreturn]] void Throw(RuntimeErrorCode, const ErrorSite&, const void*) {
    throw Raised{};
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SetRuntimeErrorStop(Throw);
    // NUL bytes split the input into arguments, as argv would.
    std::vector<std::string> words(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0)
            words.emplace_back();
        else
            words.back() += static_cast<char>(data[i]);
    }
    std::vector<const char*> argv{"volgauge"};
    for (const std::string& w : words) argv.push_back(w.c_str());
    try {
        BasicString tail = CommandTail(static_cast<int>(argv.size()), argv.data());
        double value = TextToNumber(tail);
        (void)value;
    } catch (const Raised&) {
    }
    return 0;
}
