// The main program: reads the capacity from the command line, asks DOS about
// the default drive, works out the used share, and reports it or alerts.
#pragma once
#include <cstdint>

#include "core/basic_string.h"
#include "host/registers.h"
#include "main/usage_level.h"

// The program's values, alive for the whole run.
extern float sizeMegabytes; // the drive's capacity in 1,000,000-byte megabytes; 0: absent
extern float sectorsPerCluster;
extern float availableClusters;
extern float bytesPerSector;
extern float totalClusters;
extern float freeBytes;
extern float totalBytes;
extern float usedBytes;
extern int16_t usedPercent;
extern int16_t interruptNumber;
extern Registers inputRegisters;
extern Registers outputRegisters;

// The size parameter from the command tail (0 when there is none).
void ReadSizeParameter(const BasicString& commandTail);
// One DOS query for the default drive, its answer taken by TakeDiskAnswer.
void QueryDisk();
// The four answer values: sectors per cluster, bytes per sector and total
// clusters as signed 16-bit values, available clusters as an unsigned one.
void TakeDiskAnswer(const Registers& answer);
// TooBig, or the measured percentage and its level.
UsageLevel MeasureUsage();
UsageLevel ClassifyPercent(int16_t percent);
// "This disk drive is 45% full."
BasicString ReportLine(int16_t percent);
// The whole run, from the command tail to the end of the program.
[[noreturn]] void RunVolgauge(const BasicString& commandTail);
