// Measurements of the alert path, each printed as a ratio against its
// reference taken in the same run:
//   bytes    bytes written for each alert's whole run, against one paint of its
//            final screen from a cleared terminal; and each frame of the
//            growing box against the least that writes its changed cells
//   growth   time from the clear screen to the full box on the colour adapter,
//            against the adapter's own cost (two scan-line waits per cell), and
//            the processor time it takes, against that wall time
//   keywait  CPU used while the program waits 5 s for a key (needs DRIVE)
//   tones    each tone's start and end in the PCM the program plays, against
//            the ideal timeline of 56.6 ms ticks (needs DRIVE_WARNING/ATTENTION)
#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "console/text_screen.h"
#include "core/code_page_437.h"
#include "host/clock.h"
#include "host/keyboard.h"
#include "host/pc_speaker.h"
#include "host/pc_video.h"
#include "host/speaker.h"
#include "host/terminal_output.h"
#include "hosts/linux/pc_speaker_path.h"
#include "main/alert_screens.h"
#include "tests/manual_clock.h"
#include "tests/pcm_analysis.h"
#include "window/make_window.h"

namespace {

const char* LevelName(UsageLevel level) {
    switch (level) {
    case UsageLevel::TooBig:
        return "ERROR!";
    case UsageLevel::Notice:
        return "NOTICE!";
    case UsageLevel::Warning:
        return "WARNING!";
    default:
        return "ATTENTION!";
    }
}

// The least that writes a set of changed cells: their glyphs and one cursor
// position for each run of them in a row.
size_t LeastForChanges(const uint8_t* before, const uint8_t* after) {
    size_t least = 0;
    for (int row = 1; row <= 25; ++row) {
        bool inRun = false;
        for (int column = 1; column <= 80; ++column) {
            size_t at = ((row - 1) * 80 + column - 1) * 2;
            bool changed = before[at] != after[at] || before[at + 1] != after[at + 1];
            if (changed && !inRun)
                least += 3 + std::to_string(row).size() + std::to_string(column).size();
            if (changed) least += Cp437Utf8(after[at]).size();
            inRun = changed;
        }
    }
    return least;
}

// Frame accounting while a box grows: a frame ends when its bottom-right
// corner appears somewhere new.
uint8_t frameStart[videoBufferSize];
size_t frameBytes = 0, framesSeen = 0, earlierFramesLeast = 0, lastFrameLeast = 0;
std::string runOutput;
double worstFrame = 0, sumFrameRatio = 0;
bool watchingFrames = false;

// Every update the terminal is sent, with the screen as it is then.
void OnUpdate(std::string_view out) {
    runOutput += out;
    if (!watchingFrames) return;
    frameBytes += out.size();
    bool frameDone = false;
    for (int i = 0; i < videoBufferSize; i += 2)
        if (videoBuffer[i] == 217 && frameStart[i] != 217) frameDone = true;
    if (!frameDone) return;
    size_t least = LeastForChanges(frameStart, videoBuffer);
    double ratio = double(frameBytes) / double(least);
    worstFrame = std::max(worstFrame, ratio);
    sumFrameRatio += ratio;
    ++framesSeen;
    earlierFramesLeast += lastFrameLeast; // every frame but the last comes before the final screen
    lastFrameLeast = least;
    std::memcpy(frameStart, videoBuffer, sizeof frameStart);
    frameBytes = 0;
}

const TerminalKind xterm = {true, 25, 80, true};

// The least that paints a final screen from a cleared terminal, counting only
// glyphs and cursor positions. Without background-colour erase every cell
// whose colours are not the terminal's own must be written, so all 2,000 are,
// a row at a time. With it, one erase in black paints the blanks and only the
// glyphs remain, one cursor position for each run of them.
size_t LeastPaint(bool backgroundColourErase) {
    size_t least = backgroundColourErase ? std::strlen("\x1b[40m\x1b[2J") : 0;
    for (int row = 1; row <= 25; ++row) {
        bool inRun = false;
        for (int column = 1; column <= 80; ++column) {
            uint8_t code = videoBuffer[((row - 1) * 80 + column - 1) * 2];
            bool written = !backgroundColourErase || !Cp437IsBlank(code);
            if (written && !inRun)
                least += 3 + std::to_string(row).size() + std::to_string(column).size();
            if (written) least += Cp437Utf8(code).size();
            inRun = written;
        }
    }
    return least;
}

// The fewest bytes that draw the final screen once from a cleared terminal
// without background-colour erase: one cursor position, then every cell in
// row order (an 80-column terminal wraps from row to row by itself), glyphs
// in UTF-8, and a pen change (SGR) wherever a cell needs colours the last one
// did not have: a blank needs only its background and no blink.
size_t LeastFinalScreen() {
    static const int ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    size_t least = std::strlen("\x1b[H");
    int foreground = -1, background = -1, blink = 0;
    for (int cell = 0; cell < 2000; ++cell) {
        uint8_t code = videoBuffer[cell * 2], attribute = videoBuffer[cell * 2 + 1];
        bool blank = Cp437IsBlank(code);
        int wantForeground = blank ? foreground : attribute & 15;
        int wantBackground = (attribute >> 4) & 7, wantBlink = blank ? 0 : attribute >> 7;
        std::string params;
        auto add = [&params](int value) {
            if (!params.empty()) params += ';';
            params += std::to_string(value);
        };
        if (wantForeground != foreground)
            add(wantForeground < 8 ? 30 + ansi[wantForeground] : 90 + ansi[wantForeground - 8]);
        if (wantBackground != background) add(40 + ansi[wantBackground]);
        if (wantBlink != blink) add(wantBlink ? 5 : 25);
        if (!params.empty()) least += 3 + params.size();
        foreground = wantForeground, background = wantBackground, blink = wantBlink;
        least += Cp437Utf8(code).size();
    }
    return least;
}

int Bytes() {
    // Keys waiting, so each key wait ends at once.
    int keys[2];
    if (pipe(keys) != 0) return 1;
    for (int i = 0; i < 4; ++i) (void)!write(keys[1], "x", 1);
    // Tones go nowhere, on time: the speaker's own device name is /dev/null.
    char devices[] = "/tmp/volgauge-bench-XXXXXX";
    if (!mkdtemp(devices)) return 1;
    std::string byPath = std::string(devices) + "/by-path";
    std::string speaker = byPath + "/platform-pcspkr-event-spkr";
    if (mkdir(byPath.c_str(), 0700) != 0 || symlink("/dev/null", speaker.c_str()) != 0) return 1;
    inputDevicesDirectory = devices;
    std::printf("Each whole run against the least that shows its final screen and every\n"
                "earlier frame of the growing box, on a terminal without and with\n"
                "background-colour erase (BCE); the program's output is the same for both.\n");
    std::printf("The final screen once: the fewest bytes that draw the final screen from a\n"
                "cleared terminal without BCE, glyphs in UTF-8, in the program's own pens.\n");
    std::printf("%-11s %9s %11s %6s %12s %6s %12s %6s   %s\n", "screen", "run bytes", "final once",
                "ratio", "least no BCE", "ratio", "least BCE", "ratio",
                "frames: mean / worst against their changed cells");
    for (UsageLevel level :
         {UsageLevel::Notice, UsageLevel::Warning, UsageLevel::Attention, UsageLevel::TooBig}) {
        ClockUseManual(1'000'000'000);
        TextScreenReset();
        ResetPcVideo();
        SpeakerReset();
        KeyboardAttach(keys[0], false);
        SetColours(15, 0);
        runOutput.clear();
        TerminalOutputAttach(OnUpdate, xterm);
        TerminalOutputBegin();
        // The clear comes first; ShowAlert's own clear then changes nothing.
        ClearScreen();
        std::memcpy(frameStart, videoBuffer, sizeof frameStart);
        framesSeen = 0, worstFrame = 0, sumFrameRatio = 0, frameBytes = 0;
        earlierFramesLeast = 0, lastFrameLeast = 0;
        watchingFrames = true;
        ShowAlert(level);
        watchingFrames = false;
        size_t run = runOutput.size();
        size_t withoutErase = LeastPaint(false) + earlierFramesLeast;
        size_t withErase = LeastPaint(true) + earlierFramesLeast;
        size_t finalOnce = LeastFinalScreen();
        std::printf("%-11s %9zu %11zu %6.2f %12zu %6.2f %12zu %6.2f   %zu frames: %.2f / %.2f\n",
                    LevelName(level), run, finalOnce, double(run) / double(finalOnce), withoutErase,
                    double(run) / double(withoutErase), withErase, double(run) / double(withErase),
                    framesSeen, sumFrameRatio / double(framesSeen ? framesSeen : 1), worstFrame);
    }
    unlink(speaker.c_str());
    rmdir(byPath.c_str());
    rmdir(devices);
    return 0;
}

// Drains a pty's output in the background, as a terminal would.
void Drain(int master) {
    char buffer[65536];
    while (read(master, buffer, sizeof buffer) > 0) {
    }
}

double ThreadCpuSeconds() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

int Growth() {
    int master, slave;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return 1;
    std::thread drain(Drain, master);
    drain.detach();
    setenv("TERM", "xterm-256color", 1);
    setenv("LANG", "C.UTF-8", 1);
    int savedOut = dup(STDOUT_FILENO);
    dup2(slave, STDOUT_FILENO);
    // The cells each box's frames write, two waits each on the colour adapter.
    struct Box {
        UsageLevel level;
        double cells;
    } boxes[] = {{UsageLevel::Notice, 1338}, {UsageLevel::Attention, 1532}};
    std::string report; // printed once standard output is back
    for (const Box& b : boxes) {
        const AlertBox& alert = AlertScreenFor(b.level).box;
        std::vector<double> ratios, cpu;
        const double adapterCost = b.cells * 2 * double(scanLineNanoseconds);
        for (int run = 0; run < 15; ++run) {
            AlertBox box = alert;
            BasicString title = box.title;
            Nanoseconds start = ClockNow();
            double cpuStart = ThreadCpuSeconds();
            ClearScreen();
            MakeWindow(box.top, box.left, box.bottom, box.right, box.style, box.foreground,
                       box.background, box.explode, box.shadow, title);
            cpu.push_back(ThreadCpuSeconds() - cpuStart);
            ratios.push_back(double(ClockNow() - start) / adapterCost);
        }
        std::sort(ratios.begin(), ratios.end());
        std::sort(cpu.begin(), cpu.end());
        double wall = ratios[ratios.size() / 2] * adapterCost / 1e9;
        double cpuMedian = cpu[cpu.size() / 2];
        char line[256];
        std::snprintf(line, sizeof line,
                      "%-11s growing box: median %.3f of the adapter's %.1f ms (best %.3f, worst "
                      "%.3f); CPU %.2f ms, %.1f %% of its wall time\n",
                      LevelName(b.level), ratios[ratios.size() / 2], adapterCost / 1e6,
                      ratios.front(), ratios.back(), cpuMedian * 1000, 100 * cpuMedian / wall);
        report += line;
    }
    TerminalOutputEnd();
    TerminalOutputDrain();
    dup2(savedOut, STDOUT_FILENO);
    std::fputs(report.c_str(), stdout);
    return 0;
}

// User and system time of a process, from /proc/PID/stat (clock ticks).
double CpuSeconds(pid_t pid) {
    std::string path = "/proc/" + std::to_string(pid) + "/stat";
    FILE* f = std::fopen(path.c_str(), "r");
    if (!f) return -1;
    char line[1024];
    size_t n = std::fread(line, 1, sizeof line - 1, f);
    std::fclose(f);
    line[n] = 0;
    // Fields after the command's closing parenthesis: state is field 3,
    // utime 14, stime 15.
    const char* at = std::strrchr(line, ')');
    unsigned long long utime = 0, stime = 0;
    if (!at || std::sscanf(at + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &utime,
                           &stime) != 2)
        return -1;
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

// Starts `sh -c command` in a pseudo-terminal, as a user at an xterm would.
pid_t StartInTerminal(const char* command, int& master) {
    pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    if (pid == 0) {
        setenv("TERM", "xterm-256color", 1);
        execl("/bin/sh", "sh", "-c", command, static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

int KeyWait(const char* command) {
    int master;
    pid_t pid = StartInTerminal(command, master);
    std::string seen;
    char buffer[4096];
    while (seen.find("Press") == std::string::npos) {
        ssize_t n = read(master, buffer, sizeof buffer);
        if (n <= 0) return 1;
        seen.append(buffer, size_t(n));
    }
    // Let the last tone end, then measure a quiet wait.
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    double cpuBefore = CpuSeconds(pid);
    auto wallBefore = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(5));
    double cpu = CpuSeconds(pid) - cpuBefore;
    double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
    (void)!write(master, "x", 1);
    waitpid(pid, nullptr, 0);
    std::printf(
        "key wait: %.3f s of CPU in %.2f s: %.2f %% of the wall time (resolution %.2f %%)\n", cpu,
        wall, 100 * cpu / wall, 100.0 / double(sysconf(_SC_CLK_TCK)) / wall);
    return 0;
}

// Runs a command in a pseudo-terminal, as a user at a terminal would, and
// presses a key after `seconds`.
int Alert(const char* command, double seconds) {
    int master;
    pid_t pid = StartInTerminal(command, master);
    std::thread drain(Drain, master);
    drain.detach();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    (void)!write(master, "x", 1);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

int Tones(const char* raw, const char* levelName) {
    UsageLevel level =
        std::strcmp(levelName, "warning") == 0 ? UsageLevel::Warning : UsageLevel::Attention;
    const AlertScreen& screen = AlertScreenFor(level);
    std::vector<MeasuredTone> tones = MeasureTones(ReadSamples(raw));
    size_t expected = size_t(screen.repetitions * screen.toneCount);
    if (tones.size() != expected) {
        std::printf("%s: found %zu tones, expected %zu\n", LevelName(level), tones.size(),
                    expected);
        return 1;
    }
    double ideal = tones.front().start, worst = 0;
    for (size_t i = 0; i < tones.size(); ++i) {
        worst = std::max(worst, std::abs(tones[i].start - ideal));
        ideal += screen.tones[i % screen.toneCount].ticks * 0.0566;
        worst = std::max(worst, std::abs(tones[i].end - ideal));
    }
    double idealTotal = ideal - tones.front().start;
    double total = tones.back().end - tones.front().start;
    std::printf("%-11s %2zu tones: worst boundary %.3f ms off; whole pattern %.4f of %.0f ticks\n",
                LevelName(level), tones.size(), worst * 1000, total / idealTotal,
                idealTotal / 0.0566);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "bytes") return Bytes();
    if (mode == "growth") return Growth();
    if (mode == "keywait" && argc > 2) return KeyWait(argv[2]);
    if (mode == "alert" && argc > 3) return Alert(argv[2], std::atof(argv[3]));
    if (mode == "tones" && argc > 3) return Tones(argv[2], argv[3]);
    std::fprintf(
        stderr,
        "usage: volgauge_bench bytes | growth | keywait COMMAND | alert COMMAND SECONDS | tones "
        "RAW warning|attention\n");
    return 2;
}
