// The drive query on a POSIX host, against statvfs read directly.
#include <sys/statvfs.h>

#include "host/call_interrupt.h"
#include "hosts/pc_model/disk_free_space.h"
#include "tests/test_support.h"

namespace {

class PosixDriveTest : public ConsoleTest {};

TEST_F(PosixDriveTest, TheQueryAnswersForTheCurrentDirectory) {
    struct statvfs fs;
    ASSERT_EQ(statvfs(".", &fs), 0);
    uint64_t unit = fs.f_frsize ? fs.f_frsize : fs.f_bsize;
    DiskFreeSpaceAnswer expected =
        *DiskFreeSpaceFromFigures({unit, fs.f_blocks, fs.f_bfree, fs.f_bavail});
    int16_t number = dosInterrupt;
    Registers in, out;
    in.ax = 0x3600;
    CallInterrupt(number, in, out);
    EXPECT_EQ(static_cast<uint16_t>(out.ax), expected.sectorsPerCluster);
    EXPECT_EQ(static_cast<uint16_t>(out.cx), expected.bytesPerSector);
    EXPECT_EQ(static_cast<uint16_t>(out.dx), expected.totalClusters);
    // Free space may move between the two looks; not by much.
    EXPECT_NEAR(static_cast<uint16_t>(out.bx), expected.availableClusters, 2);
}

} // namespace
