#include "hosts/pc_model/disk_free_space.h"

#include "core/runtime_error.h"
#include "host/call_interrupt.h"
#include "host/fault_address.h"
#include "tests/test_support.h"

namespace {

TEST(DiskFreeSpace, SmallDrivesGetTheirTrueCountsAsSixteenBitPatterns) {
    struct Case {
        uint64_t total;
        int16_t readsAs;
    } cases[] = {{32767, 32767}, {32768, -32768}, {65535, -1}, {100, 100}};
    for (const Case& c : cases) {
        DiskFreeSpaceAnswer a =
            *DiskFreeSpaceFromFigures({4096, c.total, c.total / 2, c.total / 2});
        EXPECT_EQ(static_cast<int16_t>(a.totalClusters), c.readsAs) << c.total;
        EXPECT_EQ(a.sectorsPerCluster * a.bytesPerSector, 4096);
    }
}

TEST(DiskFreeSpace, ReservedBlocksAreLeftOutAsDfDoes) {
    // 1000 blocks, 300 free of which 50 are the administrator's: 700 used + 250 available.
    DiskFreeSpaceAnswer a = *DiskFreeSpaceFromFigures({1024, 1000, 300, 250});
    EXPECT_EQ(a.totalClusters, 950);
    EXPECT_EQ(a.availableClusters, 250);
    EXPECT_EQ(a.sectorsPerCluster * a.bytesPerSector, 1024);
}

TEST(DiskFreeSpace, LargeDrivesAreGroupedIntoPowerOfTwoClusters) {
    struct Case {
        uint64_t unitBytes, units;
    } cases[] = {
        {4096, 65536},            // just past the true-count range
        {4096, 1'000'000},        // 4 GB
        {4096, 500'000'000},      // 2 TB
        {4096, 2'147'483'648ull}, // 8 TiB
        {4096, 8'589'934'592ull}, // 32 TiB
        {512, 123'456'789},
    };
    for (const Case& c : cases) {
        uint64_t available = c.units / 3;
        DiskFreeSpaceAnswer a =
            *DiskFreeSpaceFromFigures({c.unitBytes, c.units, available, available});
        EXPECT_LE(a.totalClusters, 32767) << c.units;
        EXPECT_GT(a.totalClusters, 16383) << "the smallest grouping that fits: " << c.units;
        EXPECT_LE(a.sectorsPerCluster, 32767);
        EXPECT_LE(a.bytesPerSector, 32767);
        double exact =
            100.0 * static_cast<double>(c.units - available) / static_cast<double>(c.units);
        double grouped = 100.0 * (a.totalClusters - a.availableClusters) / a.totalClusters;
        EXPECT_NEAR(grouped, exact, 0.01) << c.units;
        uint64_t cluster = uint64_t{a.sectorsPerCluster} * a.bytesPerSector;
        if (c.unitBytes * c.units <= 32767ull * 16384 * 16384) {
            // Within the fields' reach the cluster is exactly 2^k units.
            uint64_t units = cluster / c.unitBytes;
            EXPECT_EQ(cluster % c.unitBytes, 0u);
            EXPECT_EQ(units & (units - 1), 0u) << "a power of two";
            // The used units rounded up, the available ones down.
            uint64_t used = c.units - available;
            EXPECT_EQ((used + units - 1) / units + available / units, a.totalClusters);
        }
    }
}

// A power-of-two sector of up to 16 KiB carries a cluster while its count
// fits a field. A cluster no such sector can carry (past 512 MiB) is split into
// the smallest sector size that divides it with a count that fits a field;
// where none does, both fields take their largest power of two. A cluster
// that is no multiple of 512 bytes is split the same way.
TEST(DiskFreeSpace, AHugeClusterIsSplitIntoTheSmallestSectorThatFits) {
    struct Case {
        uint64_t unitBytes;
        int sectorsPerCluster, bytesPerSector;
    } cases[] = {
        {327'680'000, 20000, 16384},      // 312.5 MiB: the largest power-of-two sector still does
        {629'145'600, 30720, 20480},      // 600 MiB
        {32767ull * 32767, 32767, 32767}, // the largest that fits exactly
        {1'610'612'736, 16384, 16384},    // 1.5 GiB: nothing fits
        {1000, 1000, 1},                  // small, and no multiple of 512 (a FUSE drive's unit)
        {100'000, 25000, 4},              // no multiple of 512, too many bytes for sectors of 1
    };
    for (const Case& c : cases) {
        DiskFreeSpaceAnswer a = *DiskFreeSpaceFromFigures({c.unitBytes, 100, 40, 40});
        EXPECT_EQ(a.sectorsPerCluster, c.sectorsPerCluster) << c.unitBytes;
        EXPECT_EQ(a.bytesPerSector, c.bytesPerSector) << c.unitBytes;
        EXPECT_EQ(a.totalClusters, 100) << c.unitBytes;
    }
}

TEST(DiskFreeSpace, AnAnswerThatCannotDescribeADriveIsRefused) {
    struct Case {
        const char* what;
        HostDriveFigures figures;
        bool sound;
    } cases[] = {
        {"more free than blocks", {4096, 100, 101, 50}, false},
        {"available above free", {4096, 100, 40, 41}, false},
        {"no unit size", {0, 100, 50, 50}, false},
        {"bytes beyond 64 bits", {1ull << 20, 1ull << 44, 1, 1}, false},
        {"all free", {4096, 100, 100, 100}, true},
        {"no blocks at all (/proc)", {4096, 0, 0, 0}, true},
        {"64 bits of bytes just fit", {1ull << 20, (1ull << 44) - 1, 1, 1}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DiskFreeSpaceFromFigures(c.figures).has_value(), c.sound) << c.what;
}

} // namespace

namespace {

class DiskFreeSpaceQueryTest : public ConsoleTest {};

TEST_F(DiskFreeSpaceQueryTest, WhenTheHostCannotAnswerTheProgramStopsWithDeviceUnavailable) {
    const char* saved = defaultDrivePath;
    defaultDrivePath = "/no/such/directory";
    int16_t number = dosInterrupt;
    Registers in, out;
    in.ax = 0x3600;
    out.dx = 4321;
    try {
        CallInterrupt(number, in, out);
        ADD_FAILURE() << "no fault";
    } catch (const RuntimeErrorRaised& e) {
        EXPECT_EQ(e.code, RuntimeErrorCode::DeviceUnavailable);
        EXPECT_EQ(FormatRuntimeError(e.code, *e.site.module, FaultAddress(e.site, nullptr)),
                  "Device unavailable in line 0 of module VOLGAUGE at address 0000:0008");
        EXPECT_EQ(out.dx, 4321) << "no made-up answer";
    }
    defaultDrivePath = saved;
}

} // namespace
