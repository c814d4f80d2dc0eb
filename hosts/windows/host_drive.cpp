// The drive on Windows: GetDiskFreeSpaceW, which answers in DOS's own terms,
// for the volume that holds the directory. A folder may be a volume mounted
// there, so the volume is looked up rather than taken from the drive letter.
#include <windows.h>

#include <vector>

#include "hosts/pc_model/host_drive.h"

namespace {

std::vector<wchar_t> Wide(const char* text) {
    int length = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    std::vector<wchar_t> wide(length > 0 ? static_cast<size_t>(length) : 1, L'\0');
    if (length > 0) MultiByteToWideChar(CP_UTF8, 0, text, -1, wide.data(), length);
    return wide;
}

} // namespace

std::optional<HostDriveFigures> HostDriveFiguresOf(const char* directory) {
    std::vector<wchar_t> path = Wide(directory);
    DWORD attributes = GetFileAttributesW(path.data());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return std::nullopt;
    wchar_t volume[MAX_PATH + 1];
    if (!GetVolumePathNameW(path.data(), volume, MAX_PATH + 1)) return std::nullopt;
    DWORD sectorsPerCluster, bytesPerSector, freeClusters, totalClusters;
    if (!GetDiskFreeSpaceW(volume, &sectorsPerCluster, &bytesPerSector, &freeClusters,
                           &totalClusters))
        return std::nullopt;
    // The free clusters are those the user may take (quotas included); Windows
    // keeps no reserve apart, so free and available are the same count.
    return HostDriveFigures{uint64_t{sectorsPerCluster} * bytesPerSector, totalClusters,
                            freeClusters, freeClusters};
}
