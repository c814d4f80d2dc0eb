#include "main/usage_measurement.h"

#include <cmath>

#include "console/end_program.h"
#include "console/text_screen.h"
#include "core/numbers.h"
#include "core/runtime_error.h"
#include "host/call_interrupt.h"
#include "host/terminal_session.h"
#include "main/alert_screens.h"
#include "main/usage_text.h"

float sizeMegabytes = 0;
float sectorsPerCluster = 0;
float availableClusters = 0;
float bytesPerSector = 0;
float totalClusters = 0;
float freeBytes = 0;
float totalBytes = 0;
float usedBytes = 0;
int16_t usedPercent = 0;
int16_t interruptNumber = 0;
Registers inputRegisters;
Registers outputRegisters;

namespace {

constexpr ErrorSite sizeParameterSite = {&volgaugeModule, 0x0010};
constexpr ErrorSite freeBytesSite = {&volgaugeModule, 0x0018};
constexpr ErrorSite totalBytesSite = {&volgaugeModule, 0x0020};
constexpr ErrorSite usedBytesSite = {&volgaugeModule, 0x0028};
constexpr ErrorSite percentSite = {&volgaugeModule, 0x0030};

constexpr int16_t getDiskFreeSpaceDefaultDrive = 0x3600;

// Expressions are worked out in extended precision (long double: a 64-bit
// significand on x86-64) and rounded to single precision where they are stored.
float StoreSingle(long double value, const ErrorSite& site) {
    float stored = static_cast<float>(value);
    if (std::isinf(stored) || std::isnan(stored)) RuntimeError(RuntimeErrorCode::Overflow, site);
    return stored;
}

} // namespace

void ReadSizeParameter(const BasicString& commandTail) {
    sizeMegabytes = StoreSingle(TextToNumber(commandTail), sizeParameterSite);
}

void QueryDisk() {
    inputRegisters = Registers{};
    inputRegisters.ax = getDiskFreeSpaceDefaultDrive;
    interruptNumber = dosInterrupt;
    CallInterrupt(interruptNumber, inputRegisters, outputRegisters);
    TakeDiskAnswer(outputRegisters);
}

void TakeDiskAnswer(const Registers& answer) {
    sectorsPerCluster = answer.ax;
    // A count of free clusters is never negative: above 32,767 it is taken as
    // its unsigned value. The total keeps its sign, which marks a drive too
    // big to measure without its capacity.
    availableClusters = static_cast<uint16_t>(answer.bx);
    bytesPerSector = answer.cx;
    totalClusters = answer.dx;
}

UsageLevel ClassifyPercent(int16_t percent) {
    if (percent < noticePercent) return UsageLevel::Plain;
    if (percent < warningPercent) return UsageLevel::Notice;
    if (percent < attentionPercent) return UsageLevel::Warning;
    return UsageLevel::Attention;
}

UsageLevel MeasureUsage() {
    // A negative total: more than 32,767 clusters, too many to measure.
    if (totalClusters < 0 && sizeMegabytes == 0) return UsageLevel::TooBig;

    using Extended = long double;
    freeBytes = StoreSingle(Extended{availableClusters} * sectorsPerCluster * bytesPerSector,
                            freeBytesSite);
    if (sizeMegabytes == 0)
        totalBytes = StoreSingle(Extended{totalClusters} * sectorsPerCluster * bytesPerSector,
                                 totalBytesSite);
    else
        totalBytes = StoreSingle(Extended{sizeMegabytes} * 1'000'000, totalBytesSite);
    usedBytes = StoreSingle(Extended{totalBytes} - freeBytes, usedBytesSite);

    if (totalBytes == 0)
        RuntimeError(usedBytes != 0 ? RuntimeErrorCode::DivisionByZero : RuntimeErrorCode::Overflow,
                     percentSite);
    Extended percent = std::floor(Extended{usedBytes} * 100 / totalBytes);
    if (percent < -32768 || percent > 32767) RuntimeError(RuntimeErrorCode::Overflow, percentSite);
    usedPercent = static_cast<int16_t>(percent);
    return ClassifyPercent(usedPercent);
}

BasicString ReportLine(int16_t percent) {
    return Concatenate(Concatenate("This disk drive is", NumberToText(percent)), "% full.");
}

void RunVolgauge(const BasicString& commandTail) {
    // Asked about itself, the program answers and measures nothing.
    CommandRequest request = RequestOfCommandTail(commandTail);
    if (request != CommandRequest::Measure) {
        for (int i = 0; i < RequestTextLineCount(request); ++i)
            PrintLine(RequestTextLine(request, i));
        EndProgram();
    }
    ReadSizeParameter(commandTail);
    SetColours(15, 0);
    QueryDisk();
    UsageLevel level = MeasureUsage();
    if (level == UsageLevel::Plain) {
        PrintLine(ReportLine(usedPercent));
    } else {
        // The terminal is the program's from here on; the end gives it back.
        // The sound device opens only after this, within the alert.
        TerminalSessionBegin();
        ShowAlert(level);
    }
    SetColours(7, 0);
    EndProgram();
}
