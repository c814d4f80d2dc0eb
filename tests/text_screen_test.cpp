#include "console/text_screen.h"

#include "tests/test_support.h"

namespace {

class TextScreenTest : public ConsoleTest {};

TEST_F(TextScreenTest, SetColoursFormsTheAttribute) {
    struct Case {
        int foreground, background;
        uint8_t attribute;
    } cases[] = {{15, 0, 0x0F},  {7, 0, 0x07}, {14, 1, 0x1E}, {31, 9, 0x9F},
                 {16, 15, 0xF0}, {0, 0, 0x00}, {0, 15, 0x70}};
    for (const Case& c : cases) {
        SetColours(c.foreground, c.background);
        EXPECT_EQ(CurrentAttribute(), c.attribute) << c.foreground << " on " << c.background;
    }
    EXPECT_THROW(SetColours(32, 0), RuntimeErrorRaised);
    EXPECT_THROW(SetColours(0, 16), RuntimeErrorRaised);
    EXPECT_THROW(SetColours(-1, 0), RuntimeErrorRaised);
}

TEST_F(TextScreenTest, PrintLineWritesAtTheCursorAndMovesToTheNextRow) {
    SetColours(15, 0);
    PlaceCursor(9, 23);
    PrintLine("\aThis drive");
    EXPECT_EQ(ScreenText(9, 23, 32), "This drive"); // the bell writes no cell
    EXPECT_EQ(ScreenAttribute(9, 23), 0x0F);
    EXPECT_EQ(ScreenAttribute(9, 22), 0x07); // cells not written keep theirs
    EXPECT_EQ(CursorRow(), 10);
    EXPECT_EQ(CursorColumn(), 1);
}

TEST_F(TextScreenTest, PrintLineStartsANewRowWhenTheRestIsTooShort) {
    PlaceCursor(3, 75);
    PrintLine("abcdefgh"); // 8 characters, 6 cells left
    EXPECT_EQ(ScreenText(3, 75, 80), "      ");
    EXPECT_EQ(ScreenText(4, 1, 8), "abcdefgh");
    EXPECT_EQ(CursorRow(), 5);
}

TEST_F(TextScreenTest, ABellTakesNoRoomInTheRestOfTheRow) {
    // Mirrored, as on an interactive terminal, where the bell reaches the screen.
    CaptureTerminal({true, 25, 80, true});
    TerminalOutputBegin();
    PlaceCursor(3, 75);
    PrintLine("\aabcdef"); // 6 characters and a bell: the 6 cells left take them
    EXPECT_EQ(ScreenText(3, 75, 80), "abcdef");
    EXPECT_EQ(CursorRow(), 4);
}

TEST_F(TextScreenTest, AFullRowDoesNotLeaveAnEmptyOne) {
    PlaceCursor(1, 1);
    PrintLine(BasicString(80, 'x'));
    EXPECT_EQ(CursorRow(), 2);
    PrintLine(BasicString(85, 'y')); // wraps after column 80
    EXPECT_EQ(ScreenText(2), BasicString(80, 'y'));
    EXPECT_EQ(ScreenText(3, 1, 6), "yyyyy ");
    EXPECT_EQ(CursorRow(), 4);
}

TEST_F(TextScreenTest, RowsOneToTwentyFourScrollAndRowTwentyFiveStays) {
    PlaceCursor(1, 1);
    PrintLine("first");
    PlaceCursor(25, 1);
    PrintLine("bottom");
    // Printed on row 25, then rows 1-24 scroll up and the cursor goes to row 24.
    EXPECT_EQ(ScreenText(25, 1, 6), "bottom");
    EXPECT_EQ(ScreenText(1, 1, 5), "     ");
    EXPECT_EQ(CursorRow(), 24);
    PlaceCursor(24, 1);
    PrintLine("last");
    EXPECT_EQ(ScreenText(23, 1, 4), "last");
    EXPECT_EQ(ScreenText(25, 1, 6), "bottom");
    EXPECT_EQ(CursorRow(), 24);
}

// A scroll moves every cell of rows 2-24 up a row, its character and its
// attribute, from the first column to the last, and row 24 comes in blank in
// the colours of the moment.
TEST_F(TextScreenTest, AScrollMovesEachCellWithItsColours) {
    SetColours(14, 1);
    PlaceCursor(2, 1);
    PrintLine(BasicString(80, 'a')); // row 2, columns 1-80, yellow on blue
    SetColours(12, 0);
    PlaceCursor(23, 80);
    PrintLine("z"); // row 23, column 80, light red
    SetColours(7, 4);
    PlaceCursor(24, 1);
    PrintLine("b"); // on row 24: the scroll follows
    EXPECT_EQ(ScreenText(1), BasicString(80, 'a'));
    EXPECT_EQ(ScreenAttribute(1, 1), 0x1E);
    EXPECT_EQ(ScreenAttribute(1, 80), 0x1E);
    EXPECT_EQ(ScreenText(2), BasicString(80, ' '));
    EXPECT_EQ(ScreenText(22, 80, 80), "z");
    EXPECT_EQ(ScreenAttribute(22, 80), 0x0C);
    EXPECT_EQ(ScreenText(22, 79, 79), " ");
    EXPECT_EQ(ScreenText(23, 1, 1), "b");
    EXPECT_EQ(ScreenAttribute(23, 1), 0x47);
    EXPECT_EQ(ScreenText(24), BasicString(80, ' '));
    EXPECT_EQ(ScreenAttribute(24, 1), 0x47);
    EXPECT_EQ(ScreenAttribute(24, 80), 0x47);
}

// A clear blanks every row in the colours of the moment and homes the cursor.
TEST_F(TextScreenTest, AClearBlanksEveryRowAndHomesTheCursor) {
    PlaceCursor(25, 1);
    PrintLine("bottom");
    PlaceCursor(10, 40);
    PrintLine(BasicString(50, 'x')); // to row 11, a row to wrap on
    SetColours(15, 1);
    ClearScreen();
    EXPECT_EQ(ScreenText(1), BasicString(80, ' '));
    EXPECT_EQ(ScreenText(25), BasicString(80, ' '));
    EXPECT_EQ(ScreenAttribute(25, 80), 0x1F);
    PrintLine("home");
    EXPECT_EQ(ScreenText(1, 1, 5), "home ");
    EXPECT_EQ(CursorRow(), 2);
}

TEST_F(TextScreenTest, ReadScreenCharacterAndItsLimits) {
    ErrorSite site = {&makewindModule, 0x42};
    videoBuffer[0] = 0;
    EXPECT_EQ(ReadScreenCharacter(1, 1, site), 32);
    PlaceCursor(5, 5);
    PrintLine("Q");
    EXPECT_EQ(ReadScreenCharacter(5, 5, site), 'Q');
    EXPECT_EQ(CursorRow(), 6) << "reading moved no cursor";
    EXPECT_EQ(CursorColumn(), 1);
    for (auto [row, column] : {std::pair{0, 1}, {26, 1}, {1, 0}, {1, 81}}) {
        try {
            ReadScreenCharacter(row, column, site);
            ADD_FAILURE() << row << "," << column;
        } catch (const RuntimeErrorRaised& e) {
            EXPECT_EQ(e.code, RuntimeErrorCode::IllegalFunctionCall);
            EXPECT_EQ(e.site.module, &makewindModule);
        }
    }
    EXPECT_THROW(PlaceCursor(26, 1), RuntimeErrorRaised);
}

TEST(RuntimeErrorReport, NamesTheMessageTheModuleAndTheAddress) {
    EXPECT_EQ(FormatRuntimeError(RuntimeErrorCode::Overflow, volgaugeModule, {0x0000, 0x30}),
              "Overflow in line 0 of module VOLGAUGE at address 0000:0030");
    EXPECT_EQ(
        FormatRuntimeError(RuntimeErrorCode::IllegalFunctionCall, makewindModule, {0x0001, 0xAB}),
        "Illegal function call in module MAKEWIND at address 0001:00AB");
    EXPECT_EQ(
        FormatRuntimeError(RuntimeErrorCode::DivisionByZero, volgaugeModule, {0x1A2B, 0xC0DE}),
        "Division by zero in line 0 of module VOLGAUGE at address 1A2B:C0DE");
    EXPECT_EQ(FormatRuntimeError(RuntimeErrorCode::DeviceUnavailable, volgaugeModule, {0xFFFF, 8}),
              "Device unavailable in line 0 of module VOLGAUGE at address FFFF:0008");
}

} // namespace
