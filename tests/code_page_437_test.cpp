// Code page 437 as the terminal is sent it: which codes show nothing, and
// what a terminal without UTF-8 draws for them.
#include "core/code_page_437.h"

#include <gtest/gtest.h>

namespace {

TEST(CodePage437, OnlyNulSpaceAndFFAreBlank) {
    for (int code = 0; code < 256; ++code)
        EXPECT_EQ(Cp437IsBlank(static_cast<uint8_t>(code)), code == 0 || code == 32 || code == 255)
            << code;
}

// Every code of the box-drawing block (179-218) has the DEC line of its
// shape; a few symbols have DEC's own; the rest a stand-in.
TEST(CodePage437, WithoutUtf8EachCodeHasItsLineOrStandIn) {
    struct Case {
        uint8_t code;
        char dec;   // in the DEC line-drawing set, or 0
        char ascii; // the ASCII stand-in where there is none
    } cases[] = {
        {218, 'l', '?'}, {191, 'k', '?'}, {192, 'm', '?'}, {217, 'j', '?'}, {196, 'q', '?'},
        {179, 'x', '?'}, {197, 'n', '?'}, {215, 'n', '?'}, {216, 'n', '?'}, {201, 'l', '?'},
        {255, 0, ' '},   {65, 0, 'A'},    {1, 0, '@'},     {127, 0, '?'},   {130, 0, '?'},
        {4, '`', '?'},   {5, 0, '*'},     {7, '~', '?'},   {176, 'a', '?'}, {156, '}', '?'},
        {248, 'f', '?'}, {250, '~', '?'}, {251, 0, '?'},   {185, 'u', '?'}, {186, 'x', '?'},
        {205, 'q', '?'}, {187, 'k', '?'}, {188, 'j', '?'}, {200, 'm', '?'}, {180, 'u', '?'},
        {181, 'u', '?'}, {182, 'u', '?'}, {183, 'k', '?'}, {184, 'k', '?'}, {189, 'j', '?'},
        {190, 'j', '?'}, {193, 'v', '?'}, {194, 'w', '?'}, {195, 't', '?'}, {198, 't', '?'},
        {199, 't', '?'}, {202, 'v', '?'}, {203, 'w', '?'}, {204, 't', '?'}, {206, 'n', '?'},
        {207, 'v', '?'}, {208, 'v', '?'}, {209, 'w', '?'}, {210, 'w', '?'}, {211, 'm', '?'},
        {212, 'm', '?'}, {213, 'l', '?'}, {214, 'l', '?'}, {177, 'a', '?'}, {178, 'a', '?'},
        {227, '{', '?'}, {241, 'g', '?'}, {242, 'z', '?'}, {243, 'y', '?'}, {249, '~', '?'},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Cp437DecGraphics(c.code), c.dec) << int(c.code);
        if (!c.dec) {
            EXPECT_EQ(Cp437AsciiStandIn(c.code), c.ascii) << int(c.code);
        }
    }
}

} // namespace
