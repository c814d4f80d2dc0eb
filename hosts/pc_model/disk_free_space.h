// DOS function 36h, get disk free space, answered on this host for the file
// system of the current directory.
#pragma once
#include <cstdint>
#include <optional>

#include "host/registers.h"
#include "hosts/pc_model/host_drive.h"

// The answer as DOS gives it, each value a 16-bit pattern.
struct DiskFreeSpaceAnswer {
    uint16_t sectorsPerCluster;
    uint16_t availableClusters;
    uint16_t bytesPerSector;
    uint16_t totalClusters;
};

// Counted as df's Use% counts: the total is the units in use plus those
// available, the administrator's reserve left out. Up to 65,535 units the
// counts are true; a larger drive is counted in clusters of a power-of-two
// number of units, the smallest that brings its total to at most 32,767, with
// the used units rounded up and the available ones down, so the drive never
// reads emptier than it is. Figures that cannot describe a drive (more free
// than there is, available above free, no unit size, more bytes than 64 bits
// count) give no answer.
std::optional<DiskFreeSpaceAnswer> DiskFreeSpaceFromFigures(const HostDriveFigures& figures);

// The directory whose file system stands for the default drive. Tests point
// it elsewhere.
extern const char* defaultDrivePath;

// Fills AX, BX, CX and DX for the current directory's file system. When the host
// cannot say, or says something no drive could be, the program stops with
// "Device unavailable".
void AnswerGetDiskFreeSpace(Registers& cpu);
