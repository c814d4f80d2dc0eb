#include "hosts/pc_model/disk_free_space.h"

#include "core/runtime_error.h"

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
    // Any sector size then, from the least that keeps the count in a field.
    for (uint64_t sector = (clusterBytes + largestField - 1) / largestField; sector <= largestField;
         ++sector)
        if (clusterBytes % sector == 0 && clusterBytes / sector <= largestField)
            return {static_cast<uint16_t>(clusterBytes / sector), static_cast<uint16_t>(sector)};
    // Larger than the two fields can carry: the largest power-of-two cluster
    // they can. The percentage measured from the counts stays right; byte
    // figures compared with a given capacity come out too small.
    return {16384, 16384};
}

} // namespace

namespace {

bool FiguresDescribeADrive(const HostDriveFigures& f) {
    if (f.unitBytes == 0 || f.freeBlocks > f.blocks || f.availableBlocks > f.freeBlocks)
        return false;
    uint64_t bytes;
    return !__builtin_mul_overflow(f.blocks, f.unitBytes, &bytes);
}

uint64_t CeilingDivide(uint64_t a, uint64_t b) {
    return a / b + (a % b != 0);
}

} // namespace

std::optional<DiskFreeSpaceAnswer> DiskFreeSpaceFromFigures(const HostDriveFigures& figures) {
    if (!FiguresDescribeADrive(figures)) return std::nullopt;
    uint64_t used = figures.blocks - figures.freeBlocks;
    uint64_t available = figures.availableBlocks;
    uint64_t unitsPerCluster = 1;
    if (used + available > 65535)
        while (CeilingDivide(used, unitsPerCluster) + available / unitsPerCluster > largestField)
            unitsPerCluster *= 2;
    uint64_t usedClusters = CeilingDivide(used, unitsPerCluster);
    uint64_t availableClusters = available / unitsPerCluster;
    ClusterSize size = SplitCluster(figures.unitBytes * unitsPerCluster);
    return DiskFreeSpaceAnswer{size.sectorsPerCluster, static_cast<uint16_t>(availableClusters),
                               size.bytesPerSector,
                               static_cast<uint16_t>(usedClusters + availableClusters)};
}

const char* defaultDrivePath = ".";

void AnswerGetDiskFreeSpace(Registers& cpu) {
    std::optional<HostDriveFigures> figures = HostDriveFiguresOf(defaultDrivePath);
    if (!figures) RuntimeError(RuntimeErrorCode::DeviceUnavailable, diskQuerySite);
    std::optional<DiskFreeSpaceAnswer> answer = DiskFreeSpaceFromFigures(*figures);
    if (!answer) RuntimeError(RuntimeErrorCode::DeviceUnavailable, diskQuerySite);
    cpu.ax = static_cast<int16_t>(answer->sectorsPerCluster);
    cpu.bx = static_cast<int16_t>(answer->availableClusters);
    cpu.cx = static_cast<int16_t>(answer->bytesPerSector);
    cpu.dx = static_cast<int16_t>(answer->totalClusters);
}
