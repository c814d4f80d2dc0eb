#include "main/usage_measurement.h"

#include <optional>

#include "hosts/pc_model/disk_free_space.h"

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

void PrintTo(const MeasureCase& c, std::ostream* out) {
    *out << c.name << ": AX " << c.sectors << " BX " << c.available << " CX " << c.bytes << " DX "
         << c.total << ", tail \"" << c.tail << '"';
}

class MeasureTest : public ConsoleTest, public ::testing::WithParamInterface<MeasureCase> {};

TEST_P(MeasureTest, LevelAndPercent) {
    const MeasureCase& c = GetParam();
    try {
        ReadSizeParameter(c.tail);
        Registers answer;
        answer.ax = c.sectors;
        answer.bx = c.available;
        answer.cx = c.bytes;
        answer.dx = c.total;
        TakeDiskAnswer(answer);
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
        // 53 % exactly: used / total first, times 100 after, reads 52.
        MeasureCase{"53_multiplied_before_divided", 1, 47, 512, 100, "", L::Plain, 53, none},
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
        // -25.5 rounds down to -26, not toward zero.
        MeasureCase{"negative_half", 1, 25100, 1000, 1, "20", L::Plain, -26, none},
        // Free clusters above 32,767 count as they are (35,536 here), never negative.
        MeasureCase{"free_above_32767", 16, -30000, 512, -1, "2000", L::Plain, 85, none},
        // The ERROR! advice followed: an empty 200 MiB drive of 51,200 4 KiB clusters.
        MeasureCase{"empty_too_big_drive_with_size", 1, -14336, 4096, -14336, "210", L::Plain, 0,
                    none},
        MeasureCase{"negative_size", 8, 100, 512, 1000, "-1", L::Attention, 140, none},
        MeasureCase{"percent_overflow", 64, -1000, 512, -1, "0.0001", L::Attention, 0, overflow},
        // The percentage's edges: 16 bits hold -32,768 to 32,767 (free 65,531 and
        // 65,533 clusters of 4,985 bytes against -1 MB; 41,085 and 41,086 of 8,000
        // bytes against 1 MB).
        MeasureCase{"percent_most", 1, -5, 4985, 1, "-1", L::Attention, 32767, none},
        MeasureCase{"percent_above_most", 1, -3, 4985, 1, "-1", L::Attention, 0, overflow},
        MeasureCase{"percent_least", 8, -24451, 1000, 1, "1", L::Plain, -32768, none},
        MeasureCase{"percent_below_least", 8, -24450, 1000, 1, "1", L::Plain, 0, overflow},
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

class UsageMeasurementTest : public ConsoleTest {};

TEST_F(UsageMeasurementTest, TheQueryAsksFunction36hForTheDefaultDrive) {
    QueryDisk();
    EXPECT_EQ(inputRegisters.ax, 0x3600);
    EXPECT_EQ(inputRegisters.dx, 0);
    EXPECT_EQ(interruptNumber, 0x21);
    EXPECT_EQ(sectorsPerCluster, outputRegisters.ax);
    EXPECT_EQ(totalClusters, outputRegisters.dx);
}

// Large drives are grouped into clusters. Whatever the grouping, the shown
// percentage is never below the floor of the exact ratio used / (used +
// available), and at most a hundredth of a point above it; checked in exact
// integer arithmetic over drives placed on and next to each threshold.
struct Drive {
    uint64_t unitBytes, used, available, reserved;
};

int16_t ShownPercent(const Drive& d) {
    std::optional<DiskFreeSpaceAnswer> answer = DiskFreeSpaceFromFigures(
        {d.unitBytes, d.used + d.available + d.reserved, d.available + d.reserved, d.available});
    if (!answer) {
        ADD_FAILURE() << "a sound drive was refused";
        return -1;
    }
    Registers registers;
    registers.ax = static_cast<int16_t>(answer->sectorsPerCluster);
    registers.bx = static_cast<int16_t>(answer->availableClusters);
    registers.cx = static_cast<int16_t>(answer->bytesPerSector);
    registers.dx = static_cast<int16_t>(answer->totalClusters);
    ReadSizeParameter("");
    TakeDiskAnswer(registers);
    MeasureUsage();
    return usedPercent;
}

TEST_F(UsageMeasurementTest, GroupedDrivesNeverReadBelowTheExactPercentage) {
    using Wide = uint64_t; // wide enough: the largest total times 10,000 fits
    // The example that used to miss its NOTICE!: 87.000014 % read as 86 %.
    EXPECT_EQ(ShownPercent({4096, 73477 - 9552, 9552, 0}), 87);
    const uint64_t totals[] = {
        65536,       73477,         100'000,       999'983,        12'345'678,
        268'435'456, 1'000'000'007, 4'294'967'296, 77'777'777'777, 2'147'483'648ull * 1000};
    const int thresholds[] = {87, 90, 95, 100};
    int checked = 0;
    for (uint64_t total : totals)
        for (int threshold : thresholds)
            for (int64_t offset = -40; offset <= 40; ++offset) {
                // used at the threshold's exact share of the total, then nudged.
                int64_t at = static_cast<int64_t>((Wide{total} * threshold + 99) / 100);
                int64_t used = at + offset;
                if (used < 0 || static_cast<uint64_t>(used) > total) continue;
                for (uint64_t reserved : {uint64_t{0}, total / 20}) {
                    Drive d{4096, static_cast<uint64_t>(used), total - static_cast<uint64_t>(used),
                            reserved};
                    Wide sum = Wide{d.used} + d.available;
                    auto floorExact = static_cast<int>(Wide{d.used} * 100 / sum);
                    // floor(exact + 0.01)
                    auto floorAbove = static_cast<int>((Wide{d.used} * 10000 + sum) / (sum * 100));
                    int16_t shown = ShownPercent(d);
                    ASSERT_GE(shown, floorExact) << total << " used " << used;
                    ASSERT_LE(shown, floorAbove) << total << " used " << used;
                    ++checked;
                }
            }
    EXPECT_GT(checked, 5000) << "the table reached its drives";
}

} // namespace
