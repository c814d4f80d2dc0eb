#include "main/usage_measurement.h"

#include <optional>

#include "tests/test_support.h"

namespace {

struct MeasureCase {
    const char* name;
    int16_t sectors, available, bytes, total; // the DOS answer
    const char* tail;                         // the command tail
    UsageLevel level;
    int16_t percent; // when measured
    std::optional<RuntimeErrorCode> fault;
};

class MeasureTest : public ConsoleTest, public ::testing::WithParamInterface<MeasureCase> {};

TEST_P(MeasureTest, LevelAndPercent) {
    const MeasureCase& c = GetParam();
    try {
        ReadSizeParameter(c.tail);
        sectorsPerCluster = c.sectors;
        availableClusters = c.available;
        bytesPerSector = c.bytes;
        totalClusters = c.total;
        usedPercent = -999;
        UsageLevel level = MeasureUsage();
        ASSERT_FALSE(c.fault.has_value()) << "expected a fault";
        EXPECT_EQ(level, c.level);
        if (level != UsageLevel::TooBig) {
            EXPECT_EQ(usedPercent, c.percent);
        }
    } catch (const RuntimeErrorRaised& e) {
        ASSERT_TRUE(c.fault.has_value()) << "unexpected fault " << static_cast<int>(e.code);
        EXPECT_EQ(e.code, *c.fault);
    }
}

using L = UsageLevel;
constexpr auto none = std::nullopt;
constexpr auto overflow = RuntimeErrorCode::Overflow;

INSTANTIATE_TEST_SUITE_P(
    Cases, MeasureTest,
    ::testing::Values(
        MeasureCase{"half_full", 8, 5000, 512, 10000, "", L::Plain, 50, none},
        MeasureCase{"empty", 8, 10000, 512, 10000, "", L::Plain, 0, none},
        MeasureCase{"full", 8, 0, 512, 10000, "", L::Attention, 100, none},
        MeasureCase{"below_87", 1, 1301, 512, 10000, "", L::Plain, 86, none}, // 86.99
        MeasureCase{"exactly_87", 1, 1300, 512, 10000, "", L::Notice, 87, none},
        MeasureCase{"89", 1, 1100, 512, 10000, "", L::Notice, 89, none},
        MeasureCase{"90", 1, 1000, 512, 10000, "", L::Warning, 90, none},
        MeasureCase{"94", 1, 600, 512, 10000, "", L::Warning, 94, none},
        MeasureCase{"95", 1, 500, 512, 10000, "", L::Attention, 95, none},
        MeasureCase{"total_32767", 1, 0, 512, 32767, "", L::Attention, 100, none},
        MeasureCase{"total_32768_too_big", 8, 100, 512, -32768, "", L::TooBig, 0, none},
        MeasureCase{"total_65535_too_big", 8, 100, 512, -1, "", L::TooBig, 0, none},
        MeasureCase{"not_a_number_measures", 8, 100, 512, -1, "ABC", L::TooBig, 0, none},
        MeasureCase{"zero_measures", 8, 5000, 512, 10000, "0", L::Plain, 50, none},
        // 200 MB given: 2e8 bytes, free 1e8.
        MeasureCase{"size_200", 1, 20000, 5000, 1, "200", L::Plain, 50, none},
        MeasureCase{"size_half_mb", 1, 100, 1000, 1, "0.5", L::Plain, 80, none},
        MeasureCase{"too_big_with_size", 8, 100, 512, -1, "200", L::Attention, 99, none},
        // More free than the given capacity: a negative percentage.
        MeasureCase{"negative", 1, 25000, 1000, 1, "20", L::Plain, -25, none},
        // Free clusters above 32,767 read negative: over 100 %.
        MeasureCase{"negative_free", 16, -30000, 512, -1, "2000", L::Attention, 112, none},
        MeasureCase{"negative_size", 8, 100, 512, 1000, "-1", L::Attention, 140, none},
        MeasureCase{"percent_overflow", 64, -1000, 512, -1, "0.0001", L::Attention, 0, overflow},
        MeasureCase{"zero_total_zero_used", 8, 0, 512, 0, "", L::Plain, 0, overflow},
        MeasureCase{"zero_total_some_free", 8, 10, 512, 0, "", L::Plain, 0,
                    RuntimeErrorCode::DivisionByZero},
        MeasureCase{"size_beyond_single", 8, 0, 512, 10, "1E39", L::Plain, 0, overflow},
        MeasureCase{"total_beyond_single", 8, 0, 512, 10, "1E33", L::Plain, 0, overflow}),
    [](const ::testing::TestParamInfo<MeasureCase>& p) { return p.param.name; });

TEST(ReportLine, ReadsAsTheNumberRendersIt) {
    EXPECT_EQ(ReportLine(45), "This disk drive is 45% full.");
    EXPECT_EQ(ReportLine(-25), "This disk drive is-25% full.");
    EXPECT_EQ(ReportLine(0), "This disk drive is 0% full.");
}

TEST_F(ConsoleTest, TheQueryAsksFunction36hForTheDefaultDrive) {
    QueryDisk();
    EXPECT_EQ(inputRegisters.ax, 0x3600);
    EXPECT_EQ(inputRegisters.dx, 0);
    EXPECT_EQ(interruptNumber, 0x21);
    EXPECT_EQ(sectorsPerCluster, outputRegisters.ax);
    EXPECT_EQ(totalClusters, outputRegisters.dx);
}

} // namespace
