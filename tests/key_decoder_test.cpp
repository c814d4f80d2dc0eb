#include "core/key_decoder.h"

#include <gtest/gtest.h>

#include "tests/test_support.h"

#include <string>

namespace {

// Feeds the bytes one at a time; returns the keys completed, with a flush at
// the end standing for "no more bytes came in time".
std::vector<BasicString> Decode(const std::string& bytes, bool utf8 = true) {
    KeyDecoder decoder;
    decoder.utf8 = utf8;
    std::vector<BasicString> keys;
    BasicString key;
    for (unsigned char b : bytes)
        if (KeyDecoderFeed(decoder, b, key)) keys.push_back(key);
    key = KeyDecoderFlush(decoder);
    if (!key.empty()) keys.push_back(key);
    return keys;
}

struct KeyCase {
    const char* name;
    std::string bytes;
    BasicString key;
};

void PrintTo(const KeyCase& c, std::ostream* out) {
    *out << c.name;
}

class KeyDecoderTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyDecoderTest, OneKeyFromItsWholeSequence) {
    std::vector<BasicString> keys = Decode(GetParam().bytes);
    ASSERT_EQ(keys.size(), 1u) << GetParam().name;
    EXPECT_EQ(keys[0], GetParam().key) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    Keys, KeyDecoderTest,
    ::testing::Values(
        KeyCase{"letter", "a", "a"}, KeyCase{"ctrl_c", "\x03", "\x03"},
        KeyCase{"enter", "\r", "\r"}, KeyCase{"lone_esc", "\x1b", "\x1b"},
        KeyCase{"up_csi", "\x1b[A", ExtendedKey(72)},
        KeyCase{"down_ss3", "\x1bOB", ExtendedKey(80)}, KeyCase{"left", "\x1b[D", ExtendedKey(75)},
        KeyCase{"right", "\x1b[C", ExtendedKey(77)}, KeyCase{"home_h", "\x1b[H", ExtendedKey(71)},
        KeyCase{"home_tilde", "\x1b[1~", ExtendedKey(71)},
        KeyCase{"end_f", "\x1bOF", ExtendedKey(79)}, KeyCase{"end_4", "\x1b[4~", ExtendedKey(79)},
        KeyCase{"insert", "\x1b[2~", ExtendedKey(82)},
        KeyCase{"delete", "\x1b[3~", ExtendedKey(83)},
        KeyCase{"page_up", "\x1b[5~", ExtendedKey(73)},
        KeyCase{"page_down", "\x1b[6~", ExtendedKey(81)},
        KeyCase{"f1_ss3", "\x1bOP", ExtendedKey(59)}, KeyCase{"f4_ss3", "\x1bOS", ExtendedKey(62)},
        KeyCase{"f5", "\x1b[15~", ExtendedKey(63)}, KeyCase{"f10", "\x1b[21~", ExtendedKey(68)},
        KeyCase{"f11", "\x1b[23~", ExtendedKey(133)}, KeyCase{"f12", "\x1b[24~", ExtendedKey(134)},
        KeyCase{"linux_f1", "\x1b[[A", ExtendedKey(59)},
        KeyCase{"linux_f5", "\x1b[[E", ExtendedKey(63)},
        KeyCase{"ctrl_left", "\x1b[1;5D", ExtendedKey(115)},
        KeyCase{"ctrl_right", "\x1b[1;5C", ExtendedKey(116)},
        KeyCase{"alt_up", "\x1b[1;3A", ExtendedKey(152)},
        KeyCase{"shift_f1", "\x1b[1;2P", ExtendedKey(84)},
        KeyCase{"ctrl_f4", "\x1b[14;5~", ExtendedKey(97)},
        KeyCase{"ctrl_f5", "\x1b[15;5~", ExtendedKey(98)},
        KeyCase{"alt_f12", "\x1b[24;3~", ExtendedKey(140)},
        KeyCase{"ctrl_delete", "\x1b[3;5~", ExtendedKey(147)},
        KeyCase{"alt_page_down", "\x1b[6;3~", ExtendedKey(161)},
        // The rest of the cursor pad with Ctrl and with Alt, as the PC codes them.
        KeyCase{"ctrl_up", "\x1b[1;5A", ExtendedKey(141)},
        KeyCase{"ctrl_down", "\x1b[1;5B", ExtendedKey(145)},
        KeyCase{"ctrl_home", "\x1b[1;5H", ExtendedKey(119)},
        KeyCase{"ctrl_end", "\x1b[1;5F", ExtendedKey(117)},
        KeyCase{"ctrl_page_up", "\x1b[5;5~", ExtendedKey(132)},
        KeyCase{"ctrl_page_down", "\x1b[6;5~", ExtendedKey(118)},
        KeyCase{"ctrl_insert", "\x1b[2;5~", ExtendedKey(146)},
        KeyCase{"alt_down", "\x1b[1;3B", ExtendedKey(160)},
        KeyCase{"alt_left", "\x1b[1;3D", ExtendedKey(155)},
        KeyCase{"alt_right", "\x1b[1;3C", ExtendedKey(157)},
        KeyCase{"alt_home", "\x1b[1;3H", ExtendedKey(151)},
        KeyCase{"alt_end", "\x1b[1;3F", ExtendedKey(159)},
        KeyCase{"alt_page_up", "\x1b[5;3~", ExtendedKey(153)},
        KeyCase{"alt_insert", "\x1b[2;3~", ExtendedKey(162)},
        KeyCase{"alt_delete", "\x1b[3;3~", ExtendedKey(163)},
        KeyCase{"shift_tab", "\x1b[Z", ExtendedKey(15)}, KeyCase{"alt_x", "\x1bx", ExtendedKey(45)},
        KeyCase{"alt_a",
                "\x1b"
                "a",
                ExtendedKey(30)},
        KeyCase{"alt_z", "\x1bz", ExtendedKey(44)},
        KeyCase{"alt_shift_a",
                "\x1b"
                "A",
                ExtendedKey(30)},
        KeyCase{"alt_1",
                "\x1b"
                "1",
                ExtendedKey(120)},
        KeyCase{"alt_up_meta", "\x1b\x1b[A", ExtendedKey(72)},
        KeyCase{"unknown_csi", "\x1b[?1;2c", ExtendedKey(0)},
        KeyCase{"focus_in", "\x1b[I", ExtendedKey(0)},
        KeyCase{"cut_off_csi", "\x1b[1;", ExtendedKey(0)},
        KeyCase{"utf8_e_acute", "\xc3\xa9", "\x82"}, KeyCase{"utf8_unmapped", "\xe2\x82\xac", "?"},
        // Three bytes (lead E0h-EFh) and four (lead F0h-F4h), each one key.
        KeyCase{"utf8_three_bytes_box_line", "\xe2\x94\x80", "\xc4"},
        // U+3500, a CJK character, a bit of its lead byte away from U+2500 (a line).
        KeyCase{"utf8_three_bytes_lead_e3", "\xe3\x94\x80", "?"},
        KeyCase{"utf8_three_bytes_lead_e0", "\xe0\xa4\x85", "?"},
        KeyCase{"utf8_four_bytes", "\xf0\x9f\x98\x80", "?"},
        // U+40000, which one bit less of its lead byte would make U+0000.
        KeyCase{"utf8_four_bytes_lead_f1", "\xf1\x80\x80\x80", "?"},
        // rxvt: $ Shift, ^ Ctrl, @ Ctrl+Shift after a key's number; a-d after
        // CSI Shift, after SS3 Ctrl, with an arrow.
        KeyCase{"rxvt_shift_f12", "\x1b[24$", ExtendedKey(136)},
        KeyCase{"rxvt_shift_home", "\x1b[7$", ExtendedKey(71)},
        KeyCase{"rxvt_end", "\x1b[8~", ExtendedKey(79)},
        KeyCase{"rxvt_shift_delete", "\x1b[3$", ExtendedKey(83)},
        KeyCase{"rxvt_ctrl_insert", "\x1b[2^", ExtendedKey(146)},
        KeyCase{"rxvt_ctrl_shift_f1", "\x1b[11@", ExtendedKey(94)},
        KeyCase{"rxvt_ctrl_up", "\x1bOa", ExtendedKey(141)},
        KeyCase{"rxvt_shift_up", "\x1b[a", ExtendedKey(72)},
        KeyCase{"rxvt_ctrl_right", "\x1bOc", ExtendedKey(116)},
        // xterm's modifyOtherKeys and the CSI u form: the character as typed.
        KeyCase{"xterm_ctrl_a", "\x1b[27;5;97~", "\x01"},
        KeyCase{"xterm_shift_a", "\x1b[27;2;65~", "A"},
        KeyCase{"xterm_alt_x", "\x1b[27;3;120~", ExtendedKey(45)},
        KeyCase{"xterm_ctrl_enter", "\x1b[27;5;13~", "\r"},
        KeyCase{"csi_u_ctrl_c", "\x1b[99;5u", "\x03"},
        KeyCase{"csi_u_plain_e_acute", "\x1b[233u", "\x82"},
        KeyCase{"csi_u_first_beyond_ascii", "\x1b[128u", "?"},
        KeyCase{"csi_u_delete", "\x1b[127u", "\x7f"}, KeyCase{"csi_u_escape", "\x1b[27u", "\x1b"},
        KeyCase{"csi_u_unmapped", "\x1b[57399u", "?"},
        // Beyond Unicode: no character, a key of scan code 0.
        KeyCase{"csi_u_beyond_unicode", "\x1b[1114112u", ExtendedKey(0)},
        KeyCase{"xterm_beyond_unicode", "\x1b[27;5;1114112~", ExtendedKey(0)},
        // Any length, consumed to the final byte.
        KeyCase{"junk_csi_40_bytes", "\x1b[" + std::string(37, '1') + "m", ExtendedKey(0)},
        KeyCase{"junk_csi_semicolons", "\x1b[1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1m",
                ExtendedKey(0)}),
    [](const ::testing::TestParamInfo<KeyCase>& p) { return p.param.name; });

TEST(KeyDecoder, TypeaheadIsTakenOneKeyAtATime) {
    std::vector<BasicString> keys = Decode("x\x1b[Ay");
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys[0], "x");
    EXPECT_EQ(keys[1], ExtendedKey(72));
    EXPECT_EQ(keys[2], "y");
}

TEST(KeyDecoder, OutsideUtf8AHighByteIsOneKeyAtOnce) {
    // é typed in a Latin-1 terminal: the PC's code for é, with no wait for more.
    KeyDecoder decoder;
    decoder.utf8 = false;
    BasicString key;
    EXPECT_TRUE(KeyDecoderFeed(decoder, 0xE9, key));
    EXPECT_EQ(key, "\x82");
    EXPECT_EQ(Decode("\xe9x", false), (std::vector<BasicString>{"\x82", "x"}));
    // The same byte in UTF-8 is the start of a character.
    KeyDecoder utf8;
    EXPECT_FALSE(KeyDecoderFeed(utf8, 0xE9, key));
}

TEST(KeyDecoder, ItWaitsBrieflyAfterALoneEscAndLongerInsideASequence) {
    KeyDecoder decoder;
    BasicString key;
    KeyDecoderFeed(decoder, 0x1b, key);
    EXPECT_EQ(KeyDecoderPatienceMilliseconds(decoder), 300);
    KeyDecoderFeed(decoder, '[', key);
    EXPECT_EQ(KeyDecoderPatienceMilliseconds(decoder), 500);
    KeyDecoderFeed(decoder, '1', key);
    EXPECT_EQ(KeyDecoderPatienceMilliseconds(decoder), 500);
}

TEST(KeyDecoder, ALongSequenceLeavesNothingBehind) {
    // Everything up to the final byte is one key; the next byte is a key of its own.
    std::vector<BasicString> keys = Decode("\x1b[" + std::string(60, ';') + "1mq");
    EXPECT_EQ(keys, (std::vector<BasicString>{ExtendedKey(0), "q"}));
}

TEST(KeyDecoder, ASequenceNeverRunsPastItsBuffer) {
    std::string endless = "\x1b[" + std::string(100, '1');
    std::vector<BasicString> keys = Decode(endless);
    ASSERT_GE(keys.size(), 1u);
    EXPECT_EQ(keys[0], ExtendedKey(0));
}

} // namespace
