/*
 * Makes, measures, compares and overwrites byte strings, reporting bad arguments through
 * RuntimeError with the site of the operation. Blanks and the RepeatCharacter that takes text both
 * go through the one that takes a code, so its checks cover them and their errors carry its site.
 */
#include "core/basic_string.h"

#include <algorithm>

#include "core/runtime_error.h"

namespace {

constexpr ErrorSite characterSite = {&volgaugeModule, 0x0100};
constexpr ErrorSite repeatSite = {&volgaugeModule, 0x0108};
constexpr ErrorSite leftSite = {&volgaugeModule, 0x0110};
constexpr ErrorSite concatenateSite = {&volgaugeModule, 0x0118};
constexpr ErrorSite replaceSite = {&volgaugeModule, 0x0120};

void CheckLength(size_t length, const ErrorSite& site) {
    if (length > static_cast<size_t>(maxStringLength))
        RuntimeError(RuntimeErrorCode::OutOfStringSpace, site);
}

} // namespace

BasicString CharacterFromCode(int code) {
    if (code < 0 || code > 255) RuntimeError(RuntimeErrorCode::IllegalFunctionCall, characterSite);
    return BasicString(1, static_cast<char>(code));
}

BasicString RepeatCharacter(int count, int code) {
    if (count < 0 || code < 0 || code > 255)
        RuntimeError(RuntimeErrorCode::IllegalFunctionCall, repeatSite);
    // Negative counts must be refused before this: cast to size_t, -1 would be huge and be
    // reported as out of string space.
    CheckLength(static_cast<size_t>(count), repeatSite);
    return BasicString(static_cast<size_t>(count), static_cast<char>(code));
}

BasicString RepeatCharacter(int count, const BasicString& text) {
    if (text.empty()) RuntimeError(RuntimeErrorCode::IllegalFunctionCall, repeatSite);
    // By way of unsigned char, because where char is signed byte 200 would arrive as -56 and be
    // refused.
    return RepeatCharacter(count, static_cast<unsigned char>(text[0]));
}

BasicString Blanks(int count) {
    return RepeatCharacter(count, ' ');
}

int Length(const BasicString& text) {
    return static_cast<int>(text.size());
}

BasicString LeftPart(const BasicString& text, int count) {
    if (count < 0) RuntimeError(RuntimeErrorCode::IllegalFunctionCall, leftSite);
    return text.substr(0, std::min(text.size(), static_cast<size_t>(count)));
}

BasicString Concatenate(const BasicString& a, const BasicString& b) {
    CheckLength(a.size() + b.size(), concatenateSite);
    return a + b;
}

int Compare(const BasicString& a, const BasicString& b) {
    return a.compare(b);
}

void ReplaceInPlace(BasicString& target, int start, const BasicString& replacement, int count) {
    // An empty target has no valid start, so even 1 is an error.
    if (start < 1 || start > Length(target))
        RuntimeError(RuntimeErrorCode::IllegalFunctionCall, replaceSite);
    // For a target of 5 bytes, start 4 and a replacement of 3, two bytes fit; a count of 1 lowers
    // that to one.
    size_t n = std::min(target.size() - static_cast<size_t>(start - 1), replacement.size());
    if (count >= 0) n = std::min(n, static_cast<size_t>(count));
    target.replace(static_cast<size_t>(start - 1), n, replacement, 0, n);
}
