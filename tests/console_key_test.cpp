/*
 * Feeds single console key records to PcKeyOfConsoleKey and compares the string it returns with
 * the expected key. Each ConsoleKeyCase in the list at the end becomes a test of its own, run
 * through the one parameterised body. Characters that code page 437 lacks, and lone surrogates,
 * are expected as a question mark.
 */
#include "core/console_key.h"

#include <gtest/gtest.h>

#include "tests/test_support.h"

namespace {

// dwControlKeyState as the console sets it.
constexpr uint32_t leftAlt = 0x02, rightAlt = 0x01, leftCtrl = 0x08, enhanced = 0x100;

struct ConsoleKeyCase {
    // Also becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    // In order: pressed or released, virtual key code, scan code, UTF-16 character, control key
    // state.
    ConsoleKeyEvent event;
    // Empty when the record types nothing, as for a release or Shift alone. Alt with X gives an
    // ExtendedKey of its own scan code, 0x2D, but Alt with 1, scan code 0x02, gives 0x78.
    BasicString key;
};

void PrintTo(const ConsoleKeyCase& c, std::ostream* out) {
    *out << c.name;
}

class ConsoleKeyTest : public ::testing::TestWithParam<ConsoleKeyCase> {};

TEST_P(ConsoleKeyTest, TheRecordGivesThePcKey) {
    EXPECT_EQ(PcKeyOfConsoleKey(GetParam().event), GetParam().key) << GetParam().name;
}

// Records as the Windows console (and Wine's) delivers them for these keys.
INSTANTIATE_TEST_SUITE_P(
    Records, ConsoleKeyTest,
    ::testing::Values(
        ConsoleKeyCase{"letter", {true, 0x41, 0x1E, u'a', 0}, "a"},
        ConsoleKeyCase{"release", {false, 0x41, 0x1E, u'a', 0}, ""},
        ConsoleKeyCase{"enter", {true, 0x0D, 0x1C, u'\r', 0}, "\r"},
        ConsoleKeyCase{"escape", {true, 0x1B, 0x01, u'\x1b', 0}, "\x1b"},
        ConsoleKeyCase{"ctrl_c_is_a_key", {true, 0x43, 0x2E, u'\x03', leftCtrl}, "\x03"},
        ConsoleKeyCase{"up_arrow", {true, 0x26, 0x48, 0, enhanced}, ExtendedKey(0x48)},
        ConsoleKeyCase{"f1", {true, 0x70, 0x3B, 0, 0}, ExtendedKey(0x3B)},
        ConsoleKeyCase{"f12", {true, 0x7B, 0x58, 0, 0}, ExtendedKey(0x58)},
        ConsoleKeyCase{"shift_alone", {true, 0x10, 0x2A, 0, 0}, ""},
        ConsoleKeyCase{"alt_alone", {true, 0x12, 0x38, 0, leftAlt}, ""},
        ConsoleKeyCase{"caps_lock", {true, 0x14, 0x3A, 0, 0}, ""},
        ConsoleKeyCase{"windows_key", {true, 0x5B, 0x5B, 0, enhanced}, ""},
        ConsoleKeyCase{"alt_x", {true, 0x58, 0x2D, u'x', leftAlt}, ExtendedKey(0x2D)},
        ConsoleKeyCase{"alt_1", {true, 0x31, 0x02, u'1', leftAlt}, ExtendedKey(0x78)},
        ConsoleKeyCase{
            "altgr_types_its_character", {true, 0x51, 0x10, u'@', leftCtrl | rightAlt}, "@"},
        ConsoleKeyCase{"latin_e_acute", {true, 0xDE, 0x28, u'\u00E9', 0}, "\x82"},
        ConsoleKeyCase{"box_drawing", {true, 0, 0, u'\u2554', 0}, "\xC9"},
        ConsoleKeyCase{"not_in_the_code_page", {true, 0, 0, u'\u20AC', 0}, "?"},
        ConsoleKeyCase{"half_a_surrogate_pair", {true, 0, 0, u'\xD83D', 0}, "?"}),
    [](const ::testing::TestParamInfo<ConsoleKeyCase>& p) { return p.param.name; });

} // namespace
