#include "dos/disk_free_space.h"

#include <sys/statvfs.h>

#include <cerrno>

#include "console/runtime_error.h"

namespace {

constexpr ErrorSite diskQuerySite = {&volgaugeModule, 0x0008};
constexpr uint64_t largestField = 32767;

struct ClusterSize {
    uint16_t sectorsPerCluster;
    uint16_t bytesPerSector;
};

// The cluster as sectors x bytes per sector, each at most 32,767: sectors of
// 512 bytes or more where the size allows, else any exact split.
ClusterSize SplitCluster(uint64_t clusterBytes) {
    for (uint64_t sector = 512; sector <= 16384; sector *= 2)
        if (clusterBytes % sector == 0 && clusterBytes / sector <= largestField)
            return {static_cast<uint16_t>(clusterBytes / sector), static_cast<uint16_t>(sector)};
    for (uint64_t sector = 1; sector <= largestField; ++sector)
        if (clusterBytes % sector == 0 && clusterBytes / sector <= largestField)
            return {static_cast<uint16_t>(clusterBytes / sector), static_cast<uint16_t>(sector)};
    // Larger than the two fields can carry: the largest power-of-two cluster
    // they can. The percentage measured from the counts stays right; byte
    // figures compared with a given capacity come out too small.
    return {16384, 16384};
}

} // namespace

DiskFreeSpaceAnswer DiskFreeSpaceFromFigures(const HostDriveFigures& figures) {
    uint64_t used = figures.blocks > figures.freeBlocks ? figures.blocks - figures.freeBlocks : 0;
    uint64_t total = used + figures.availableBlocks;
    uint64_t available = figures.availableBlocks;
    uint64_t unitsPerCluster = 1;
    if (total > 65535)
        while (total / unitsPerCluster > largestField) unitsPerCluster *= 2;
    uint64_t unitBytes = figures.unitBytes ? figures.unitBytes : 1;
    ClusterSize size = SplitCluster(unitBytes * unitsPerCluster);
    return {size.sectorsPerCluster, static_cast<uint16_t>(available / unitsPerCluster),
            size.bytesPerSector, static_cast<uint16_t>(total / unitsPerCluster)};
}

const char* defaultDrivePath = ".";

void AnswerGetDiskFreeSpace(Registers& cpu) {
    struct statvfs fs;
    int result;
    do result = statvfs(defaultDrivePath, &fs);
    while (result != 0 && errno == EINTR);
    if (result != 0) RuntimeError(RuntimeErrorCode::DeviceUnavailable, diskQuerySite);
    HostDriveFigures figures{fs.f_frsize ? fs.f_frsize : fs.f_bsize, fs.f_blocks, fs.f_bfree,
                             fs.f_bavail};
    DiskFreeSpaceAnswer answer = DiskFreeSpaceFromFigures(figures);
    cpu.ax = static_cast<int16_t>(answer.sectorsPerCluster);
    cpu.bx = static_cast<int16_t>(answer.availableClusters);
    cpu.cx = static_cast<int16_t>(answer.bytesPerSector);
    cpu.dx = static_cast<int16_t>(answer.totalClusters);
}
