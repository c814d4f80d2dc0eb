// The DOS build's small runtime, its plain C++ parts built on the host: a
// fault here would show under DOS only as a wrong number or a lost string.
#include "hosts/dos/runtime_parts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(DosRuntime, AnOverlappingCopyMovesEveryByteUpToTheFirst) {
    char bytes[] = "abcdef";
    CopyBackward(reinterpret_cast<unsigned char*>(bytes) + 1,
                 reinterpret_cast<unsigned char*>(bytes), 5);
    EXPECT_STREQ(bytes, "aabcde");
    char one[] = "xy";
    CopyBackward(reinterpret_cast<unsigned char*>(one) + 1, reinterpret_cast<unsigned char*>(one),
                 1);
    EXPECT_STREQ(one, "xx");
}

TEST(DosRuntime, ComparisonsAndSearchesTakeTheFirstByteThatDecides) {
    auto bytes = [](const char* text) { return reinterpret_cast<const unsigned char*>(text); };
    struct Compared {
        const char *a, *b;
        size_t count;
        int result;
    } compared[] = {
        {"/?", "/H", 2, -1},  {"/H", "/?", 2, 1},     {"abc", "abd", 2, 0},
        {"abc", "abc", 3, 0}, {"\x80", "\x7f", 1, 1}, // as unsigned bytes
        {"xa", "ya", 2, -1},  {"", "", 0, 0},
    };
    for (const Compared& c : compared)
        EXPECT_EQ(CompareBytes(bytes(c.a), bytes(c.b), c.count), c.result) << c.a << " " << c.b;

    const char* text = "\aab\ab";
    EXPECT_EQ(FindByte(bytes(text), '\a', 5), bytes(text));
    EXPECT_EQ(FindByte(bytes(text), 'b', 5), bytes(text) + 2);
    EXPECT_EQ(FindByte(bytes(text), 'b', 2), nullptr) << "the count is where it stops";
    const char* high = "a\xff";
    EXPECT_EQ(FindByte(bytes(high), 0xFF, 2), bytes(high) + 1) << "a byte above 127";

    EXPECT_EQ(TextLength(""), 0u);
    EXPECT_EQ(TextLength("VOLGAUGE"), 8u);
    const char* tail = "12 34";
    EXPECT_EQ(FindCharacter(tail, ' '), tail + 2);
    EXPECT_EQ(FindCharacter(tail, '1'), tail);
    EXPECT_EQ(FindCharacter(tail, '\0'), tail + 5) << "the terminating zero is found";
    EXPECT_EQ(FindCharacter(tail, 'x'), nullptr);
}

TEST(DosRuntime, DivisionGivesQuotientAndRemainder) {
    struct Case {
        uint64_t n, d, quotient, remainder;
    } cases[] = {
        {10, 5, 2, 0}, // the remainder reaches the divisor exactly
        {9, 5, 1, 4},
        {7, 8, 0, 7},
        {0, 3, 0, 0},
        {0xFFFFFFFFFFFFFFFFull, 1, 0xFFFFFFFFFFFFFFFFull, 0},
        {0xFFFFFFFFFFFFFFFFull, 0x100000000ull, 0xFFFFFFFFull, 0xFFFFFFFFull},
        {0x8000000000000000ull, 3, 0x2AAAAAAAAAAAAAAAull, 2},
        {78'196'375'552'000ull, 1'193'182, 65'536'000, 0}, // a tick's counts in nanoseconds
    };
    for (const Case& c : cases) {
        uint64_t remainder = 99;
        EXPECT_EQ(DivideUnsigned(c.n, c.d, &remainder), c.quotient) << c.n << " / " << c.d;
        EXPECT_EQ(remainder, c.remainder) << c.n << " % " << c.d;
    }
}

TEST(DosRuntime, SignedDivisionRoundsTowardZero) {
    struct Case {
        int64_t n, d, quotient, remainder;
    } cases[] = {
        {-7, 2, -3, -1}, {7, -2, -3, 1}, {-7, -2, 3, -1},
        {7, 2, 3, 1},    {-8, 2, -4, 0}, {INT64_MIN, 1, INT64_MIN, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DivideSigned(c.n, c.d), c.quotient) << c.n << " / " << c.d;
        EXPECT_EQ(RemainderSigned(c.n, c.d), c.remainder) << c.n << " % " << c.d;
    }
}

TEST(DosRuntime, TheHeapGivesBackWhatIsFreedAndJoinsFreeNeighbours) {
    // Zeroed, as the program's static arena is before its first use.
    alignas(4) unsigned char bytes[64] = {};
    Arena arena{bytes, sizeof bytes};
    // Four blocks of 12 bytes and their 4-byte headers fill the 64 bytes.
    void* blocks[4];
    for (void*& block : blocks) {
        block = ArenaAllocate(arena, 12);
        ASSERT_NE(block, nullptr);
    }
    EXPECT_EQ(ArenaAllocate(arena, 1), nullptr) << "full";
    std::memset(blocks[1], 'b', 12);
    ArenaFree(blocks[2]);
    void* again = ArenaAllocate(arena, 12);
    EXPECT_EQ(again, blocks[2]) << "a freed block is taken again";
    EXPECT_EQ(std::string(static_cast<char*>(blocks[1]), 12), std::string(12, 'b'));
    // Two neighbours freed make room for one of 28 bytes (12 + 4 + 12).
    ArenaFree(blocks[0]);
    ArenaFree(blocks[1]);
    EXPECT_EQ(ArenaAllocate(arena, 28), blocks[0]);
    ArenaFree(nullptr);
}

TEST(DosRuntime, ABlockIsSplitWhereWhatIsLeftHoldsAHeaderAndFourBytes) {
    alignas(4) unsigned char bytes[32] = {};
    Arena arena{bytes, sizeof bytes};
    // 28 bytes free after the first header: 20 taken leave 8, a header and 4.
    ASSERT_NE(ArenaAllocate(arena, 20), nullptr);
    EXPECT_EQ(ArenaAllocate(arena, 4), bytes + 4 + 20 + 4);
    EXPECT_EQ(ArenaAllocate(arena, 1), nullptr);
}

} // namespace
