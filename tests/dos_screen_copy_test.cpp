// The DOS host's copy of the screen into the adapter's buffer, built on the
// host: the copy is given no way to read the buffer, so what it stores is all
// it touches; it stores every cell once, then only the cells the console
// changed.
#include "hosts/dos/screen_copy.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/video_buffer.h"

namespace {

struct Stored {
    uint16_t offset;
    uint8_t character, attribute;
    bool operator==(const Stored&) const = default;
};
std::vector<Stored> stores;

void Record(uint16_t offset, uint8_t character, uint8_t attribute) {
    stores.push_back({offset, character, attribute});
}

std::vector<Stored> Copy(bool all) {
    stores.clear();
    CopyChangedCells(all, Record);
    return stores;
}

TEST(DosScreenCopy, StoresEveryCellOnceThenOnlyTheCellsThatChange) {
    for (int cell = 0; cell < screenCells; ++cell) SetCell(cell, ' ', 0x07);
    // The first copy: every cell, blanks too, whatever changed.
    std::vector<Stored> first = Copy(true);
    ASSERT_EQ(first.size(), 2000u);
    EXPECT_EQ(first.front(), (Stored{0, ' ', 0x07}));
    EXPECT_EQ(first.back(), (Stored{3998, ' ', 0x07}));
    EXPECT_TRUE(Copy(false).empty()) << "nothing changed";

    // A character here, an attribute alone there, the first and last cells;
    // a cell stored again as it was is no change.
    SetCell(0, 'A', 0x07);
    SetCell(81, ' ', 0x4E);
    SetCell(1999, 'Z', 0x07);
    SetCell(500, ' ', 0x07);
    EXPECT_EQ(Copy(false),
              (std::vector<Stored>{{0, 'A', 0x07}, {162, ' ', 0x4E}, {3998, 'Z', 0x07}}));
    EXPECT_TRUE(Copy(false).empty()) << "each change is copied once";

    // Changed twice before a copy: stored once, as it is now.
    SetCell(7, 'x', 0x1F);
    SetCell(7, 'y', 0x1F);
    EXPECT_EQ(Copy(false), (std::vector<Stored>{{14, 'y', 0x1F}}));
}

// The clear each alert begins with is one blank in one attribute; anything
// else on the screen is not.
TEST(DosScreenCopy, KnowsABlankScreen) {
    for (int cell = 0; cell < screenCells; ++cell) SetCell(cell, ' ', 0x1E);
    EXPECT_EQ(BlankScreenAttribute(), 0x1E);
    SetCell(1999, ' ', 0x1F);
    EXPECT_EQ(BlankScreenAttribute(), -1) << "another attribute in the last cell";
    SetCell(1999, ' ', 0x1E);
    SetCell(0, '.', 0x1E);
    EXPECT_EQ(BlankScreenAttribute(), -1) << "a character in the first cell";
    SetCell(0, ' ', 0x1E);
    ForgetCellChanges();
    EXPECT_TRUE(Copy(false).empty()) << "the marks taken";
}

} // namespace
