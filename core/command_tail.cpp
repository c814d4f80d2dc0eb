/*
 * Rebuilds one upper-cased string from the arguments after argv[0].
 */
#include "core/command_tail.h"

#include "core/runtime_error.h"

namespace {
constexpr ErrorSite commandTailSite = {&volgaugeModule, 0x0128};
} // namespace

BasicString CommandTail(int argc, const char* const* argv) {
    BasicString tail;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) tail += ' ';
        tail += argv[i];
    }
    size_t first = tail.find_first_not_of(' ');
    // With nothing but blanks, or no arguments, the search finds nothing and the tail ends up
    // empty.
    tail.erase(0, first == BasicString::npos ? tail.size() : first);
    // Cutting it would lose the capacity at its end.
    if (tail.size() > static_cast<size_t>(maxStringLength))
        RuntimeError(RuntimeErrorCode::OutOfStringSpace, commandTailSite);
    // Bytes outside a-z stay as they are, whatever the locale.
    for (char& c : tail)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return tail;
}
