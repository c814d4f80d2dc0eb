/*
 * Runs the string routines on small inputs: ordinary results, values at the limits, and arguments
 * that must be refused. A refusal is expected to surface as a RuntimeErrorRaised exception.
 * ReplaceInPlace changes the string it is given, so its table loop builds a new target for each
 * case.
 */
#include "core/basic_string.h"

#include "tests/test_support.h"

namespace {

class BasicStringTest : public ConsoleTest {};

TEST_F(BasicStringTest, ReplaceInPlaceKeepsTheLength) {
    struct Case {
        const char* target;
        // Counts from 1: start 2 in "abcdef" overwrites from the b.
        int start;
        const char* replacement;
        // With -1 the replacement's length and the room left in the target decide: at start 5,
        // "XYZ" has room for two characters.
        int count;
        const char* expected;
    } cases[] = {
        {"abcdef", 2, "XY", -1, "aXYdef"},
        {"abcdef", 5, "XYZ", -1, "abcdXY"}, // only the rest of the target
        {"abcdef", 1, "XYZ", 2, "XYcdef"},  // only count characters
        {"abcdef", 1, "", -1, "abcdef"},
        {"abcdef", 6, "XYZ", 0, "abcdef"},
    };
    for (const Case& c : cases) {
        BasicString target = c.target;
        ReplaceInPlace(target, c.start, c.replacement, c.count);
        EXPECT_EQ(target, c.expected) << c.target << " at " << c.start;
    }
}

TEST_F(BasicStringTest, StringOperationsStopOnBadArguments) {
    BasicString target = "abc";
    EXPECT_THROW(ReplaceInPlace(target, 0, "x"), RuntimeErrorRaised);
    EXPECT_THROW(ReplaceInPlace(target, 4, "x"), RuntimeErrorRaised);
    EXPECT_THROW(CharacterFromCode(256), RuntimeErrorRaised);
    EXPECT_THROW(Blanks(-1), RuntimeErrorRaised);
    EXPECT_THROW(RepeatCharacter(-1, 65), RuntimeErrorRaised);
    EXPECT_THROW(RepeatCharacter(2, 256), RuntimeErrorRaised);
    EXPECT_THROW(RepeatCharacter(2, -1), RuntimeErrorRaised);
    EXPECT_EQ(RepeatCharacter(0, 65), "");
    EXPECT_EQ(RepeatCharacter(3, 255), "\xff\xff\xff");
    EXPECT_THROW(LeftPart("abc", -1), RuntimeErrorRaised);
    // Caught by hand because EXPECT_THROW would not look at the error code.
    try {
        Concatenate(Blanks(maxStringLength), "x");
        ADD_FAILURE() << "no fault";
    } catch (const RuntimeErrorRaised& e) {
        EXPECT_EQ(e.code, RuntimeErrorCode::OutOfStringSpace);
    }
    // This result is exactly maxStringLength long and still succeeds; the concatenation above
    // would be one character longer.
    EXPECT_EQ(Length(Concatenate(Blanks(maxStringLength - 1), "x")), maxStringLength);
}

TEST_F(BasicStringTest, SmallStringOperations) {
    EXPECT_EQ(RepeatCharacter(3, 196), "\xC4\xC4\xC4");
    // Only the first character of a string argument is repeated.
    EXPECT_EQ(RepeatCharacter(2, BasicString("xy")), "xx");
    EXPECT_EQ(RepeatCharacter(0, 'a'), "");
    EXPECT_EQ(LeftPart("abc", 5), "abc");
    EXPECT_EQ(LeftPart("abc", 2), "ab");
    EXPECT_LT(Compare("abc", "abd"), 0);
    EXPECT_EQ(Compare("", ""), 0);
}

} // namespace
