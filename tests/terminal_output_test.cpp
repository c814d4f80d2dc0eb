#include "console/host/terminal_output.h"

#include "console/text_screen.h"
#include "tests/test_support.h"

namespace {

class TerminalOutputTest : public ConsoleTest {
  protected:
    void Mirror(int rows = 25, int columns = 80, bool utf8 = true) {
        CaptureTerminal({true, rows, columns, utf8});
        TerminalOutputBegin();
    }
};

bool HasRawControlByte(const std::string& out) {
    for (size_t i = 0; i < out.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(out[i]);
        if (c < 32 && c != 0x1b) return true;
    }
    return false;
}

TEST_F(TerminalOutputTest, FirstUpdateClearsAndPaintsOnlyChangedCellsLater) {
    Mirror();
    SetColours(15, 0);
    ClearScreen();
    std::string first = TakeTerminalOutput();
    EXPECT_EQ(first.rfind("\x1b[0m\x1b[H\x1b[2J", 0), 0u);
    TerminalUpdate();
    EXPECT_EQ(TakeTerminalOutput(), ""); // nothing changed, nothing sent

    PlaceCursor(10, 20);
    PrintText("Hi");
    std::string update = TakeTerminalOutput();
    EXPECT_NE(update.find("\x1b[10;20H"), std::string::npos) << update;
    EXPECT_NE(update.find("Hi"), std::string::npos);
    EXPECT_EQ(update.find("\x1b[2J"), std::string::npos);
    // The blank cells around "Hi" were already black: only the two cells and the cursor.
    EXPECT_LT(update.size(), 30u) << update;
    PlaceCursor(10, 20);
    PrintText("Ho");
    EXPECT_EQ(TakeTerminalOutput(), "\x1b[10;20H\x1b[Co") << "only the changed cell";
}

TEST_F(TerminalOutputTest, ColoursFollowThePcOrder) {
    struct Case {
        uint8_t attribute;
        const char* sgr;
    } cases[] = {
        // After the clear the pen is black background, no blink: only the
        // difference is sent.
        {0x0E, "\x1b[93m"},    // yellow: bright brown
        {0x01, "\x1b[34m"},    // PC blue is ANSI blue (4)
        {0x04, "\x1b[31m"},    // PC red is ANSI red (1)
        {0x1F, "\x1b[97;44m"}, // bright white on blue
        {0x8C, "\x1b[91;5m"},  // blinking light red
        {0x60, "\x1b[30;43m"}, // black on brown
    };
    for (const Case& c : cases) {
        videoBuffer[0] = ' ';
        videoBuffer[1] = 0x07;
        Mirror();
        TerminalUpdate();
        TakeTerminalOutput();
        videoBuffer[0] = 'X';
        videoBuffer[1] = c.attribute;
        TerminalUpdate();
        std::string out = TakeTerminalOutput();
        EXPECT_NE(out.find(std::string(c.sgr) + "X"), std::string::npos)
            << "attribute " << int(c.attribute) << ": " << out;
    }
}

TEST_F(TerminalOutputTest, GlyphsAreCodePage437AndNoControlByteReachesTheTerminal) {
    Mirror();
    TerminalUpdate();
    for (int code = 0; code < 256; ++code) {
        videoBuffer[code * 2] = static_cast<uint8_t>(code);
        videoBuffer[code * 2 + 1] = 0x07;
    }
    TerminalUpdate();
    std::string out = TakeTerminalOutput();
    EXPECT_FALSE(HasRawControlByte(out));
    EXPECT_NE(out.find("\u2022"), std::string::npos); // 7 shows as a bullet
    EXPECT_NE(out.find("\u266A"), std::string::npos); // 13 as a note
    EXPECT_NE(out.find("\u250C"), std::string::npos); // 218
    EXPECT_NE(out.find("\u2550"), std::string::npos); // 205
}

TEST_F(TerminalOutputTest, WithoutUtf8LinesUseDecGraphics) {
    Mirror(25, 80, false);
    TerminalUpdate();
    const uint8_t line[] = {218, 196, 191, 201, 205, 187, 'A', 130};
    for (size_t i = 0; i < sizeof line; ++i) videoBuffer[i * 2] = line[i];
    TerminalUpdate();
    std::string out = TakeTerminalOutput();
    EXPECT_NE(out.find("\x1b(0lqklqk\x1b(BA?"), std::string::npos) << out;
    EXPECT_FALSE(HasRawControlByte(out));
    for (unsigned char c : out) EXPECT_LT(c, 128);
}

TEST_F(TerminalOutputTest, ASmallTerminalGetsOnlyWhatFits) {
    Mirror(10, 40);
    TerminalUpdate();
    PlaceCursor(20, 70);
    PrintText("far away");
    PlaceCursor(5, 5);
    PrintText("near");
    TerminalUpdate();
    std::string out = TakeTerminalOutput();
    EXPECT_EQ(out.find("far"), std::string::npos);
    EXPECT_NE(out.find("near"), std::string::npos);
    // The console cursor beyond the terminal is shown at its edge.
    PlaceCursor(20, 70);
    EXPECT_NE(TakeTerminalOutput().find("\x1b[10;40H"), std::string::npos);
}

TEST_F(TerminalOutputTest, BlankRunsAreErasedNotWritten) {
    Mirror();
    SetColours(7, 1); // blue background
    ClearScreen();
    TerminalUpdate();
    std::string out = TakeTerminalOutput();
    EXPECT_NE(out.find("\x1b[80X"), std::string::npos);
    EXPECT_LT(out.size(), 25u * 16u) << "a clear screen costs a few bytes a row";
}

} // namespace
