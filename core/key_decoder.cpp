#include "core/key_decoder.h"

#include <cstring>

#include "core/code_page_437.h"

namespace {

constexpr uint8_t escape = 0x1b;

enum class ExtendedKey {
    Up,
    Down,
    Left,
    Right,
    Home,
    End,
    PageUp,
    PageDown,
    Insert,
    Delete,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
    Count
};

// The PC's scan codes: plain, with Shift, with Ctrl, with Alt.
struct ScanCodes {
    uint8_t plain, shift, ctrl, alt;
};

// clang-format off
constexpr ScanCodes scanCodes[static_cast<int>(ExtendedKey::Count)] = {
    {72, 72, 141, 152}, {80, 80, 145, 160}, {75, 75, 115, 155}, {77, 77, 116, 157},
    {71, 71, 119, 151}, {79, 79, 117, 159}, {73, 73, 132, 153}, {81, 81, 118, 161},
    {82, 82, 146, 162}, {83, 83, 147, 163},
    {59, 84, 94, 104}, {60, 85, 95, 105}, {61, 86, 96, 106}, {62, 87, 97, 107},
    {63, 88, 98, 108}, {64, 89, 99, 109}, {65, 90, 100, 110}, {66, 91, 101, 111},
    {67, 92, 102, 112}, {68, 93, 103, 113}, {133, 135, 137, 139}, {134, 136, 138, 140},
};

// Final bytes of CSI and SS3 sequences that name a key.
struct FinalKey { char final; ExtendedKey key; };
constexpr FinalKey finalKeys[] = {
    {'A', ExtendedKey::Up}, {'B', ExtendedKey::Down}, {'C', ExtendedKey::Right},
    {'D', ExtendedKey::Left}, {'H', ExtendedKey::Home}, {'F', ExtendedKey::End},
    {'P', ExtendedKey::F1}, {'Q', ExtendedKey::F2}, {'R', ExtendedKey::F3}, {'S', ExtendedKey::F4},
};

// The number of a CSI ... ~ sequence.
struct TildeKey { int number; ExtendedKey key; };
constexpr TildeKey tildeKeys[] = {
    {1, ExtendedKey::Home}, {2, ExtendedKey::Insert}, {3, ExtendedKey::Delete},
    {4, ExtendedKey::End}, {5, ExtendedKey::PageUp}, {6, ExtendedKey::PageDown},
    {7, ExtendedKey::Home}, {8, ExtendedKey::End},
    {11, ExtendedKey::F1}, {12, ExtendedKey::F2}, {13, ExtendedKey::F3}, {14, ExtendedKey::F4},
    {15, ExtendedKey::F5}, {17, ExtendedKey::F6}, {18, ExtendedKey::F7}, {19, ExtendedKey::F8},
    {20, ExtendedKey::F9}, {21, ExtendedKey::F10}, {23, ExtendedKey::F11}, {24, ExtendedKey::F12},
};

// The Linux console's F1-F5: ESC [ [ A to E.
constexpr ExtendedKey linuxFunctionKeys[] = {ExtendedKey::F1, ExtendedKey::F2, ExtendedKey::F3,
                                             ExtendedKey::F4, ExtendedKey::F5};

// Alt with a letter or digit: the scan code of that key.
struct AltRow { const char* keys; uint8_t firstScanCode; };
constexpr AltRow altRows[] = {{"QWERTYUIOP", 16}, {"ASDFGHJKL", 30}, {"ZXCVBNM", 44},
                              {"1234567890", 120}};
// clang-format on

constexpr uint8_t shiftTabScanCode = 15;

BasicString Extended(uint8_t scanCode) {
    return BasicString{'\0', static_cast<char>(scanCode)};
}

BasicString ExtendedWithModifier(ExtendedKey key, int modifier) {
    const ScanCodes& codes = scanCodes[static_cast<int>(key)];
    int bits = modifier > 1 ? modifier - 1 : 0; // xterm: 1 + (shift 1, alt 2, ctrl 4)
    if (bits & 4) return Extended(codes.ctrl);
    if (bits & 2) return Extended(codes.alt);
    if (bits & 1) return Extended(codes.shift);
    return Extended(codes.plain);
}

} // namespace

BasicString PcAltKey(uint8_t byte) {
    char upper = static_cast<char>(byte >= 'a' && byte <= 'z' ? byte - 'a' + 'A' : byte);
    for (const AltRow& row : altRows) {
        const char* at = upper ? std::strchr(row.keys, upper) : nullptr;
        if (at) return Extended(static_cast<uint8_t>(row.firstScanCode + (at - row.keys)));
    }
    return BasicString(1, static_cast<char>(byte));
}

// A character by its Unicode code point: its code page 437 code where it has one.
BasicString PcKeyOfCodePoint(char32_t cp) {
    if (cp < 128) return BasicString(1, static_cast<char>(cp));
    for (int code = 128; code < 256; ++code)
        if (codePage437[code] == cp) return BasicString(1, static_cast<char>(code));
    return "?";
}

namespace {

// A character key sent with its modifiers spelled out (xterm's CSI 27 ; m ; k ~
// and the CSI k ; m u form): what the PC's keyboard gives for that chord.
BasicString ModifiedCharacter(int codePoint, int modifier) {
    int bits = modifier > 1 ? modifier - 1 : 0; // 1 + (shift 1, alt 2, ctrl 4)
    if (codePoint < 0 || codePoint > 0x10FFFF) return Extended(0);
    if ((bits & 4) && codePoint >= 0x40 && codePoint < 0x80)
        return BasicString(1, static_cast<char>(codePoint & 0x1F));
    if ((bits & 2) && codePoint < 0x80) return PcAltKey(static_cast<uint8_t>(codePoint));
    return PcKeyOfCodePoint(static_cast<char32_t>(codePoint));
}

// The numeric parameters of a CSI or SS3 sequence, separated by ';'.
struct Parameters {
    int values[3] = {0, 0, 0};
    int count = 0;
};

Parameters ReadParameters(const uint8_t* bytes, int length) {
    Parameters p;
    p.count = length > 0 ? 1 : 0;
    for (int i = 0; i < length; ++i) {
        int& current = p.values[p.count - 1];
        if (bytes[i] >= '0' && bytes[i] <= '9') {
            if (current < 10'000'000) current = current * 10 + (bytes[i] - '0');
        } else if (bytes[i] == ';') {
            if (p.count == 3) break;
            ++p.count;
        }
    }
    return p;
}

BasicString KeyOfFinal(char final, int modifier) {
    for (const FinalKey& f : finalKeys)
        if (f.final == final) return ExtendedWithModifier(f.key, modifier);
    return Extended(0);
}

BasicString KeyOfNumber(int number, int modifier) {
    for (const TildeKey& t : tildeKeys)
        if (t.number == number) return ExtendedWithModifier(t.key, modifier);
    return Extended(0);
}

// Modifiers as xterm numbers them: 1 + (shift 1, alt 2, ctrl 4).
constexpr int shiftModifier = 2;
constexpr int ctrlModifier = 5;
constexpr int ctrlShiftModifier = 6;

// rxvt's finals for a numbered key with Shift ($), Ctrl (^) or both (@).
int RxvtModifier(char final) {
    return final == '$' ? shiftModifier : final == '^' ? ctrlModifier : ctrlShiftModifier;
}

BasicString DecodeCsi(const uint8_t* bytes, int length) {
    // bytes: ESC [ parameters... intermediates... final
    char final = static_cast<char>(bytes[length - 1]);
    if (length == 4 && bytes[2] == '[') {
        int index = final - 'A';
        if (index >= 0 && index < 5) return ExtendedWithModifier(linuxFunctionKeys[index], 0);
        return Extended(0);
    }
    Parameters p = ReadParameters(bytes + 2, length - 3);
    const int* v = p.values;
    switch (final) {
    case '~':
        if (v[0] == 27 && p.count == 3) return ModifiedCharacter(v[2], v[1]);
        return KeyOfNumber(v[0], v[1]);
    case 'u':
        return ModifiedCharacter(v[0], v[1]);
    case '$':
    case '^':
    case '@':
        return KeyOfNumber(v[0], RxvtModifier(final));
    case 'Z':
        return Extended(shiftTabScanCode);
    default:
        break;
    }
    // rxvt's Shift with an arrow: ESC [ a to d.
    if (final >= 'a' && final <= 'd' && length == 3)
        return KeyOfFinal(static_cast<char>(final - 'a' + 'A'), shiftModifier);
    return KeyOfFinal(final, v[1] ? v[1] : (v[0] > 1 ? v[0] : 0));
}

BasicString DecodeSs3(const uint8_t* bytes, int length) {
    char final = static_cast<char>(bytes[length - 1]);
    // rxvt's Ctrl with an arrow: ESC O a to d.
    if (final >= 'a' && final <= 'd' && length == 3)
        return KeyOfFinal(static_cast<char>(final - 'a' + 'A'), ctrlModifier);
    Parameters p = ReadParameters(bytes + 2, length - 3);
    return KeyOfFinal(final, p.values[1] ? p.values[1] : p.values[0]);
}

// A UTF-8 character typed on the keyboard: its code page 437 code where it has one.
BasicString FromUtf8(const uint8_t* bytes, int length) {
    char32_t cp = bytes[0] & (length == 2 ? 0x1F : length == 3 ? 0x0F : 0x07);
    for (int i = 1; i < length; ++i) cp = (cp << 6) | (bytes[i] & 0x3F);
    return PcKeyOfCodePoint(cp);
}

bool IsParameter(uint8_t b) {
    return b >= 0x30 && b <= 0x3F;
}
bool IsIntermediate(uint8_t b) {
    return b >= 0x20 && b <= 0x2F;
}
bool IsFinal(uint8_t b) {
    return b >= 0x40 && b <= 0x7E;
}

bool Done(KeyDecoder& decoder, BasicString& key, BasicString value) {
    key = std::move(value);
    decoder.length = 0;
    decoder.overlong = false;
    decoder.utf8Remaining = 0;
    return true;
}

// rxvt ends a numbered key with $ where ECMA-48 would see an intermediate
// byte: after nothing but digits it is the final byte.
bool IsRxvtShiftFinal(const KeyDecoder& d, int parametersStart, uint8_t byte) {
    if (byte != '$' || d.overlong) return false;
    for (int i = parametersStart; i < d.length - 1; ++i)
        if (d.bytes[i] < '0' || d.bytes[i] > '9') return false;
    return d.length - 1 > parametersStart;
}

} // namespace

int KeyDecoderPatienceMilliseconds(const KeyDecoder& d) {
    bool onlyEscapes = d.length > 0 && !d.overlong;
    for (int i = 0; i < d.length; ++i) onlyEscapes = onlyEscapes && d.bytes[i] == escape;
    return onlyEscapes && d.length == 1 ? loneEscapeWaitMilliseconds : sequenceWaitMilliseconds;
}

bool KeyDecoderFeed(KeyDecoder& d, uint8_t byte, BasicString& key) {
    if (d.length < static_cast<int>(sizeof d.bytes))
        d.bytes[d.length++] = byte;
    else
        d.overlong = true; // still consumed to its end, never kept
    const uint8_t first = d.bytes[0];

    if (first != escape) {
        if (d.length == 1) {
            if (d.utf8 && byte >= 0xC2 && byte <= 0xF4) {
                d.utf8Remaining = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : 1;
                return false;
            }
            if (byte >= 0x80 && !d.utf8) return Done(d, key, PcKeyOfCodePoint(byte)); // Latin-1
            return Done(d, key, BasicString(1, static_cast<char>(byte)));
        }
        if ((byte & 0xC0) != 0x80) return Done(d, key, "?"); // broken UTF-8: taken as one key
        if (--d.utf8Remaining > 0) return false;
        return Done(d, key, FromUtf8(d.bytes, d.length));
    }

    // Skip any further ESC that prefixes the sequence (Alt with a sequence).
    int at = 1;
    while (at < d.length && d.bytes[at] == escape) ++at;
    if (at == d.length && !d.overlong) return false;
    if (at == d.length) return Done(d, key, Extended(0)); // an endless run of Esc
    const uint8_t introducer = d.bytes[at];
    const int body = d.length - at; // bytes kept from the introducer on
    if (introducer == '[') {
        if (body == 1) return false;
        if (d.bytes[at + 1] == '[') // Linux console: ESC [ [ letter
            return body == 3 ? Done(d, key, DecodeCsi(d.bytes + at - 1, 4)) : false;
        bool final = IsFinal(byte) || IsRxvtShiftFinal(d, at + 1, byte);
        if (final && d.overlong) return Done(d, key, Extended(0)); // too long to name a key
        if (final) return Done(d, key, DecodeCsi(d.bytes + at - 1, body + 1));
        if (IsParameter(byte) || IsIntermediate(byte)) return false;
        return Done(d, key, Extended(0)); // not a valid sequence: taken whole
    }
    if (introducer == 'O') {
        if (body == 1) return false;
        if (IsFinal(byte) && d.overlong) return Done(d, key, Extended(0));
        if (IsFinal(byte)) return Done(d, key, DecodeSs3(d.bytes + at - 1, body + 1));
        if (IsParameter(byte)) return false;
        return Done(d, key, Extended(0));
    }
    return Done(d, key, PcAltKey(introducer));
}
BasicString KeyDecoderFlush(KeyDecoder& d) {
    // An escape that nothing followed in time (a byte after it would have
    // begun its sequence, or ended it): the Esc key.
    bool loneEscape = d.length > 0 && !d.overlong && d.bytes[d.length - 1] == escape;
    bool any = d.length > 0;
    bool startsWithEscape = any && d.bytes[0] == escape;
    d.length = 0;
    d.overlong = false;
    d.utf8Remaining = 0;
    if (!any) return BasicString();
    if (loneEscape) return BasicString(1, static_cast<char>(escape));
    if (!startsWithEscape) return BasicString(1, '?'); // a cut off UTF-8 character
    return Extended(0);
}
