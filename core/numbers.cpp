/*
 * Parses number text into a double and formats a 16-bit integer as text. TextToNumber looks at the
 * first character that is not white space: "&" sends the text to the radix reader, anything else
 * to the decimal one. Both pull characters through one NumberReader, so the "%" check afterwards
 * sees exactly where they stopped. Faults leave through RuntimeError, which does not return.
 */
#include "core/numbers.h"

#include <cctype>
#include <cmath>
#include <fast_float/fast_float.h>
#include <string>

#include "core/runtime_error.h"

namespace {

constexpr ErrorSite valueSite = {&volgaugeModule, 0x0130};

bool IsSkipped(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Reads the characters of the number one at a time, skipping white space.
struct NumberReader {
    std::string_view text;
    size_t at = 0;

    // Moves past white space for good and gives '\0' at the end, which no caller takes for part of
    // a number. Take steps over the character Peek last showed, so a Peek must come before each
    // Take.
    char Peek() {
        while (at < text.size() && IsSkipped(text[at])) ++at;
        return at < text.size() ? text[at] : '\0';
    }
    void Take() { ++at; }
};

int DigitValue(char c, int base) {
    // 99 is above either base, so a character that is no digit fails the test below, as "8" does
    // in base 8.
    int value = 99;
    if (c >= '0' && c <= '9')
        value = c - '0';
    else if (c >= 'A' && c <= 'F')
        value = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f')
        value = c - 'a' + 10;
    return value < base ? value : -1;
}

// &H and &O numbers are integers: 16-bit where they fit in 16 bits, else 32-bit.
double ReadRadixNumber(NumberReader& reader) {
    int base = 8;
    char c = reader.Peek();
    if (c == 'H' || c == 'h')
        base = 16, reader.Take();
    else if (c == 'O' || c == 'o')
        reader.Take();
    uint64_t value = 0;
    while (DigitValue(reader.Peek(), base) >= 0) {
        value = value * static_cast<uint64_t>(base) +
                static_cast<uint64_t>(DigitValue(reader.Peek(), base));
        // Checked after each digit, so the 64-bit value cannot wrap however long the text is.
        if (value > 0xFFFFFFFFu) RuntimeError(RuntimeErrorCode::Overflow, valueSite);
        reader.Take();
    }
    // The top bit becomes the sign: &HFFFF gives -1, &H10000 gives 65536 and &HFFFFFFFF gives -1
    // again.
    if (value <= 0xFFFF) return static_cast<int16_t>(static_cast<uint16_t>(value));
    return static_cast<int32_t>(static_cast<uint32_t>(value));
}

double ReadDecimalNumber(NumberReader& reader) {
    std::string clean; // the number without blanks, in from_chars' terms
    // The number's own sign; a plus sign is left out, as from_chars has none.
    if (reader.Peek() == '-')
        clean += '-', reader.Take();
    else if (reader.Peek() == '+')
        reader.Take();
    bool anyDigit = false;
    while (std::isdigit(static_cast<unsigned char>(reader.Peek())))
        clean += reader.Peek(), reader.Take(), anyDigit = true;
    if (reader.Peek() == '.') {
        clean += '.', reader.Take();
        while (std::isdigit(static_cast<unsigned char>(reader.Peek())))
            clean += reader.Peek(), reader.Take(), anyDigit = true;
    }
    if (!anyDigit) return 0.0;
    char e = reader.Peek();
    if (e == 'E' || e == 'e' || e == 'D' || e == 'd') {
        reader.Take();
        // Held apart until a digit follows, so "5E+" reads as 5. D is rewritten as "e", the letter
        // from_chars knows.
        std::string exponent = "e";
        if (reader.Peek() == '+' || reader.Peek() == '-') exponent += reader.Peek(), reader.Take();
        bool exponentDigit = false;
        while (std::isdigit(static_cast<unsigned char>(reader.Peek())))
            exponent += reader.Peek(), reader.Take(), exponentDigit = true;
        if (exponentDigit) clean += exponent;
    }
    // Exact, and the same on every host: no locale, no C library.
    double value = 0;
    fast_float::from_chars(clean.data(), clean.data() + clean.size(), value);
    // A number too large for a double, such as 1E400, arrives here as infinity.
    if (std::isinf(value)) RuntimeError(RuntimeErrorCode::Overflow, valueSite);
    return value;
}

} // namespace

double TextToNumber(std::string_view text) {
    NumberReader reader{text};
    double value = 0.0;
    if (reader.Peek() == '&') {
        reader.Take();
        value = ReadRadixNumber(reader);
    } else {
        value = ReadDecimalNumber(reader);
    }
    if (reader.Peek() == '%' && (value != std::floor(value) || value < -32768.0 || value > 32767.0))
        RuntimeError(RuntimeErrorCode::TypeMismatch, valueSite);
    return value + 0.0; // no negative zero
}

BasicString NumberToText(int16_t value) {
    // Negated as an int, since 32768 does not fit in 16 bits.
    BasicString digits = std::to_string(value < 0 ? -static_cast<int>(value) : value);
    return (value < 0 ? "-" : " ") + digits;
}
