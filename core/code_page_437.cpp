/*
 * Turns a code page 437 byte into something a terminal can show: UTF-8, a DEC special graphics
 * character or plain ASCII. The first two are lookups in 256-entry tables built at compile time
 * from codePage437 and decDrawings, so every uint8_t is a valid index and nothing has to be set up
 * at run time. Where the DEC table holds 0, Cp437AsciiStandIn still has a character to give.
 */
#include "core/code_page_437.h"

#include <array>

// clang-format off
constexpr char32_t codePage437[256] = {
    U' ',    U'☺', U'☻', U'♥', U'♦', U'♣', U'♠', U'•', U'◘', U'○', U'◙', U'♂', U'♀', U'♪', U'♫', U'☼',
    U'►', U'◄', U'↕', U'‼', U'¶', U'§', U'▬', U'↨', U'↑', U'↓', U'→', U'←', U'∟', U'↔', U'▲', U'▼',
    U' ', U'!', U'"', U'#', U'$', U'%', U'&', U'\'', U'(', U')', U'*', U'+', U',', U'-', U'.', U'/',
    U'0', U'1', U'2', U'3', U'4', U'5', U'6', U'7', U'8', U'9', U':', U';', U'<', U'=', U'>', U'?',
    U'@', U'A', U'B', U'C', U'D', U'E', U'F', U'G', U'H', U'I', U'J', U'K', U'L', U'M', U'N', U'O',
    U'P', U'Q', U'R', U'S', U'T', U'U', U'V', U'W', U'X', U'Y', U'Z', U'[', U'\\', U']', U'^', U'_',
    U'`', U'a', U'b', U'c', U'd', U'e', U'f', U'g', U'h', U'i', U'j', U'k', U'l', U'm', U'n', U'o',
    U'p', U'q', U'r', U's', U't', U'u', U'v', U'w', U'x', U'y', U'z', U'{', U'|', U'}', U'~', U'⌂',
    U'Ç', U'ü', U'é', U'â', U'ä', U'à', U'å', U'ç', U'ê', U'ë', U'è', U'ï', U'î', U'ì', U'Ä', U'Å',
    U'É', U'æ', U'Æ', U'ô', U'ö', U'ò', U'û', U'ù', U'ÿ', U'Ö', U'Ü', U'¢', U'£', U'¥', U'₧', U'ƒ',
    U'á', U'í', U'ó', U'ú', U'ñ', U'Ñ', U'ª', U'º', U'¿', U'⌐', U'¬', U'½', U'¼', U'¡', U'«', U'»',
    U'░', U'▒', U'▓', U'│', U'┤', U'╡', U'╢', U'╖', U'╕', U'╣', U'║', U'╗', U'╝', U'╜', U'╛', U'┐',
    U'└', U'┴', U'┬', U'├', U'─', U'┼', U'╞', U'╟', U'╚', U'╔', U'╩', U'╦', U'╠', U'═', U'╬', U'╧',
    U'╨', U'╤', U'╥', U'╙', U'╘', U'╒', U'╓', U'╫', U'╪', U'┘', U'┌', U'█', U'▄', U'▌', U'▐', U'▀',
    U'α', U'ß', U'Γ', U'π', U'Σ', U'σ', U'µ', U'τ', U'Φ', U'Θ', U'Ω', U'δ', U'∞', U'φ', U'ε', U'∩',
    U'≡', U'±', U'≥', U'≤', U'⌠', U'⌡', U'÷', U'≈', U'°', U'∙', U'·', U'√', U'ⁿ', U'²', U'■', U'\u00A0',
};

// DEC special graphics for the line-drawing and a few symbol codes.
struct DecDrawing { uint8_t code; char dec; };
// The order of entries does not matter, as BuildDecTable places each by its code; if a code were
// listed twice, the later entry would win.
constexpr DecDrawing decDrawings[] = {
    {4, '`'}, {7, '~'}, {176, 'a'}, {177, 'a'}, {178, 'a'},
    {179, 'x'}, {180, 'u'}, {181, 'u'}, {182, 'u'}, {183, 'k'}, {184, 'k'}, {185, 'u'}, {186, 'x'},
    {187, 'k'}, {188, 'j'}, {189, 'j'}, {190, 'j'}, {191, 'k'}, {192, 'm'}, {193, 'v'}, {194, 'w'},
    {195, 't'}, {196, 'q'}, {197, 'n'}, {198, 't'}, {199, 't'}, {200, 'm'}, {201, 'l'}, {202, 'v'},
    {203, 'w'}, {204, 't'}, {205, 'q'}, {206, 'n'}, {207, 'v'}, {208, 'v'}, {209, 'w'}, {210, 'w'},
    {211, 'm'}, {212, 'm'}, {213, 'l'}, {214, 'l'}, {215, 'n'}, {216, 'n'}, {217, 'j'}, {218, 'l'},
    {156, '}'}, {227, '{'}, {241, 'g'}, {242, 'z'}, {243, 'y'}, {248, 'f'}, {249, '~'}, {250, '~'},
};

// Stand-ins for the control-code glyphs 0-31 where DEC has nothing.
constexpr char controlStandIns[33] = " @@**** o*o**!!*><|!PS-|^v><L-^v";
// clang-format on

namespace {

// The length says how many of the bytes count; the rest stay 0.
struct Utf8Glyph {
    char bytes[4];
    uint8_t length;
};

// Takes code points up to U+FFFF, the most that three bytes can hold. All of codePage437 lies
// below that; a higher one would need a four-byte branch.
constexpr Utf8Glyph EncodeUtf8(char32_t cp) {
    Utf8Glyph g{};
    if (cp < 0x80) {
        g.bytes[0] = static_cast<char>(cp);
        g.length = 1;
    } else if (cp < 0x800) {
        // U+00E9 splits into 3 and 0x29, which gives C3 A9.
        g.bytes[0] = static_cast<char>(0xC0 | (cp >> 6));
        g.bytes[1] = static_cast<char>(0x80 | (cp & 0x3F));
        g.length = 2;
    } else {
        // U+2588 splits into 2, 0x16 and 8, which gives E2 96 88.
        g.bytes[0] = static_cast<char>(0xE0 | (cp >> 12));
        g.bytes[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        g.bytes[2] = static_cast<char>(0x80 | (cp & 0x3F));
        g.length = 3;
    }
    return g;
}

constexpr std::array<Utf8Glyph, 256> BuildUtf8Table() {
    std::array<Utf8Glyph, 256> table{};
    for (int i = 0; i < 256; ++i) table[i] = EncodeUtf8(codePage437[i]);
    return table;
}

constexpr std::array<char, 256> BuildDecTable() {
    // The zero fill matters: it is the "no drawing" answer for codes that decDrawings does not
    // list.
    std::array<char, 256> table{};
    for (const DecDrawing& d : decDrawings) table[d.code] = d.dec;
    return table;
}

constexpr std::array<Utf8Glyph, 256> utf8Table = BuildUtf8Table();
constexpr std::array<char, 256> decTable = BuildDecTable();

} // namespace

std::string_view Cp437Utf8(uint8_t code) {
    // The view points into the static table, so it stays valid as long as the program runs. Code 0
    // gives one space, not an empty view.
    return {utf8Table[code].bytes, utf8Table[code].length};
}

char Cp437DecGraphics(uint8_t code) {
    return decTable[code];
}

char Cp437AsciiStandIn(uint8_t code) {
    if (code < 32) return controlStandIns[code];
    // Stops short of 127, which is a control character in ASCII though it has a glyph here; it
    // ends as '?'.
    if (code < 127) return static_cast<char>(code);
    // 255 is the no-break space, so it must be caught before the '?' that 127 to 254 get.
    if (code == 255) return ' ';
    return '?';
}

bool Cp437IsBlank(uint8_t code) {
    // Must agree with codePage437, where 0 and 32 are spaces and 255 is the no-break space.
    return code == 0 || code == 32 || code == 255;
}
