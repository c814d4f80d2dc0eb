/*
 * Pins down how text becomes a number, how a number becomes text and how a program's arguments
 * become one string. The table of cases covers texts that give a value, and a second test covers
 * texts that must raise a runtime error. The command tail tests build strings from an argument
 * list and check joining, upper-casing and the length limit. One of them feeds the joined tail
 * back into TextToNumber.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>

#include "core/command_tail.h"
#include "core/numbers.h"
#include "tests/test_support.h"

namespace {

struct TextToNumberCase {
    const char* text;
    double value;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of its
// type; failed cases then show the text and value instead of raw bytes.
void PrintTo(const TextToNumberCase& c, std::ostream* out) {
    *out << '"' << c.text << "\" reads " << c.value;
}

// A name for each case from its text: letters and digits as they are, the
// rest spelled out, after the case's place in the list.
std::string CaseName(const ::testing::TestParamInfo<TextToNumberCase>& p) {
    // Test names must be unique and hold only letters, digits and underscores. The index keeps
    // them apart whatever the text: "0.5", third in the list, becomes n2_0point5, and the empty
    // text becomes n0_.
    std::string name(1, 'n');
    name += std::to_string(p.index);
    name += '_';
    for (const char* c = p.param.text; *c; ++c) {
        // isalnum is undefined for negative values, which a plain char may hold, hence the cast.
        if (std::isalnum(static_cast<unsigned char>(*c)))
            name += *c;
        else if (*c == '.')
            name += "point";
        else if (*c == '-')
            name += "minus";
        else if (*c == '+')
            name += "plus";
        else if (*c == '&')
            name += "amp";
        else if (*c == '%')
            name += "percent";
        else
            name += "_";
    }
    return name;
}

class TextToNumberTest : public ConsoleTest,
                         public ::testing::WithParamInterface<TextToNumberCase> {};

TEST_P(TextToNumberTest, ReadsTheLeadingNumber) {
    // The comparison allows a few units in the last place, so 0.01 need not match bit for bit, and
    // it takes minus zero as equal to zero.
    EXPECT_DOUBLE_EQ(TextToNumber(GetParam().text), GetParam().value) << GetParam().text;
}

// Blanks between digits are skipped, so "200 300" is 200300, while a comma ends the number. An
// exponent without digits is dropped: "1E+" is 1. Four hex digits are read as a signed 16-bit
// value, so &HFFFF is -1, but &H10000 is 65536.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextToNumberTest,
    ::testing::Values(TextToNumberCase{"", 0}, TextToNumberCase{"200", 200},
                      TextToNumberCase{"0.5", 0.5}, TextToNumberCase{".5", 0.5},
                      TextToNumberCase{"HELLO", 0}, TextToNumberCase{"  \t\r\n42", 42},
                      TextToNumberCase{"1 2 3", 123}, TextToNumberCase{"12ABC", 12},
                      TextToNumberCase{"-25", -25}, TextToNumberCase{"+7", 7},
                      TextToNumberCase{"- 3", -3}, TextToNumberCase{"1E3", 1000},
                      TextToNumberCase{"1D-2", 0.01}, TextToNumberCase{"2.5e+2", 250},
                      TextToNumberCase{"1E", 1}, TextToNumberCase{"1E+", 1},
                      TextToNumberCase{"3.", 3}, TextToNumberCase{".", 0}, TextToNumberCase{"-", 0},
                      TextToNumberCase{"1.2.3", 1.2}, TextToNumberCase{"&H1F", 31},
                      TextToNumberCase{"&HFFFF", -1}, TextToNumberCase{"&H10000", 65536},
                      TextToNumberCase{"&O17", 15}, TextToNumberCase{"&17", 15},
                      TextToNumberCase{"&H", 0}, TextToNumberCase{"&HG", 0},
                      TextToNumberCase{"12%", 12}, TextToNumberCase{"200 300", 200300},
                      TextToNumberCase{"200,300", 200}, TextToNumberCase{"-0", 0},
                      TextToNumberCase{"32767%", 32767}, TextToNumberCase{"-32768%", -32768},
                      TextToNumberCase{"&Hff", 255}, TextToNumberCase{"&HaB", 171}),
    CaseName);

class NumbersTest : public ConsoleTest {};

// The % cases lie just past the 16-bit range, 32768 and -32769; the table above holds the last
// values that pass.
TEST_F(NumbersTest, TextToNumberFaults) {
    struct Case {
        const char* text;
        RuntimeErrorCode code;
    } cases[] = {
        {"1E400", RuntimeErrorCode::Overflow},      {"&H100000000", RuntimeErrorCode::Overflow},
        {"1.5%", RuntimeErrorCode::TypeMismatch},   {"40000%", RuntimeErrorCode::TypeMismatch},
        {"32768%", RuntimeErrorCode::TypeMismatch}, {"-32769%", RuntimeErrorCode::TypeMismatch},
    };
    for (const Case& c : cases) {
        try {
            TextToNumber(c.text);
            // Reached only if the call returned; the loop still goes on to the remaining texts.
            ADD_FAILURE() << c.text << " did not fault";
        } catch (const RuntimeErrorRaised& e) {
            EXPECT_EQ(e.code, c.code) << c.text;
        }
    }
}

TEST(NumberToText, BlankBeforeNonNegativeMinusBeforeNegative) {
    EXPECT_EQ(NumberToText(45), " 45");
    EXPECT_EQ(NumberToText(0), " 0");
    EXPECT_EQ(NumberToText(-25), "-25");
    EXPECT_EQ(NumberToText(-32768), "-32768");
    EXPECT_EQ(NumberToText(32767), " 32767");
}

TEST(CommandTail, JoinsArgumentsCutsLeadingBlanksAndUpperCases) {
    const char* none[] = {"volgauge"};
    EXPECT_EQ(CommandTail(1, none), "");
    const char* args[] = {"volgauge", "  1e3", "abc", "&h1f"};
    EXPECT_EQ(CommandTail(4, args), "1E3 ABC &H1F");
    // Reading stops at the A of ABC, so only 1E3 counts.
    EXPECT_EQ(TextToNumber(CommandTail(4, args)), 1000);
}

TEST_F(NumbersTest, ACommandTailLongerThanAStringStopsTheProgram) {
    // Two digits and 32765 letters make 32767 characters, the longest tail accepted; one more
    // letter must fault.
    std::string fits = "12" + std::string(32765, 'a');
    std::string tooLong = fits + "a";
    const char* fitting[] = {"volgauge", "  ", fits.c_str()}; // leading blanks are cut first
    EXPECT_EQ(CommandTail(3, fitting).size(), 32767u);
    const char* overlong[] = {"volgauge", tooLong.c_str()};
    try {
        CommandTail(2, overlong);
        ADD_FAILURE() << "no fault";
    } catch (const RuntimeErrorRaised& e) {
        EXPECT_EQ(e.code, RuntimeErrorCode::OutOfStringSpace);
    }
}

} // namespace
