/*
 * Starts a command in a pseudo-terminal and lets a test watch and drive it. Output read from the
 * master side goes both into a byte log and into a libvterm emulator, so the raw bytes and the
 * screen stay in step. The waiting functions check their condition, read a little and check again
 * until a deadline; that reading also keeps the program from blocking on a full terminal. Others
 * look at the process through /proc or at the terminal's modes. A run begins with StartInPty and
 * ends with Finish, which releases the process, the descriptor and the emulator.
 */
#include "tests/pty_terminal.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The run holds the emulator as a void pointer, which spares users of the header from including
// vterm.h.
VTerm* Vt(PtyRun& run) {
    return static_cast<VTerm*>(run.vterm);
}

// The steady clock keeps deadlines right when the system's time of day is changed.
double Now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Reads what is there within `timeout` seconds; false at end of output.
bool Pump(PtyRun& run, double timeout) {
    pollfd fd{run.master, POLLIN, 0};
    int ready = poll(&fd, 1, static_cast<int>(timeout * 1000));
    // Quiet is not the end: a timeout returns true, so callers keep their own deadlines.
    if (ready <= 0) return true;
    char buffer[4096];
    ssize_t n = read(run.master, buffer, sizeof buffer);
    // On Linux, reading the master fails with EIO once the other side is closed everywhere, so an
    // error is the usual end here, not only a count of 0.
    if (n <= 0) return false;
    run.output.append(buffer, static_cast<size_t>(n));
    vterm_input_write(Vt(run), buffer, static_cast<size_t>(n));
    return true;
}

// For example, U+2588 becomes E2 96 88: the top 4 bits, then two groups of 6.
std::string Utf8(uint32_t cp) {
    std::string s;
    if (cp < 0x80)
        s += static_cast<char>(cp);
    else if (cp < 0x800) {
        s += static_cast<char>(0xC0 | (cp >> 6));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        s += static_cast<char>(0xE0 | (cp >> 12));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return s;
}

int ColourIndex(const VTermColor& c, bool foreground) {
    // The default mark is a flag beside the colour's kind, so it has to be tested before the
    // index. A colour that is neither default nor indexed gives -2.
    if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c)) return -1;
    if (VTERM_COLOR_IS_INDEXED(&c)) return c.indexed.idx;
    return -2;
}

} // namespace

PtyRun StartInPty(const std::string& command, int rows, int columns,
                  const std::vector<std::string>& environment) {
    PtyRun run;
    run.rows = rows;
    run.columns = columns;
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    run.pid = forkpty(&run.master, nullptr, nullptr, &size);
    if (run.pid == 0) {
        // The child starts from an empty environment so that results don't depend on the tester's
        // own. The caller's entries come last and can replace the three set here.
        clearenv();
        setenv("PATH", "/usr/sbin:/usr/bin:/sbin:/bin", 1);
        setenv("TERM", "xterm-256color", 1);
        setenv("LANG", "C.UTF-8", 1);
        // putenv keeps the pointer it is given, so each entry needs a copy that lives until the
        // exec.
        for (const std::string& e : environment) putenv(strdup(e.c_str()));
        // Only the terminal, as a shell in it gives a program: nothing of the
        // test's own (other runs' terminals, its files) goes with it.
        closefrom(3);
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        // Reached only if the exec failed. _exit skips the exit handlers and the buffered output
        // the child inherited from the test; 127 is the shell's own status for a command not
        // found.
        _exit(127);
    }
    VTerm* vt = vterm_new(rows, columns);
    vterm_set_utf8(vt, 1);
    VTermScreen* screen = vterm_obtain_screen(vt);
    vterm_screen_reset(screen, 1);
    run.vterm = vt;
    return run;
}

// The screen is checked before any reading, so text already shown succeeds at once. Each row is
// searched by itself: text that wraps onto the next row is not found.
bool WaitForScreenText(PtyRun& run, const std::string& until, double seconds) {
    double end = Now() + seconds;
    for (;;) {
        for (int row = 1; row <= run.rows; ++row)
            if (ScreenRowText(run, row).find(until) != std::string::npos) return true;
        if (Now() >= end) return false;
        if (!Pump(run, 0.02)) {
            for (int row = 1; row <= run.rows; ++row)
                if (ScreenRowText(run, row).find(until) != std::string::npos) return true;
            return false;
        }
    }
}

void ReadFor(PtyRun& run, double seconds) {
    double end = Now() + seconds;
    while (Now() < end)
        if (!Pump(run, 0.02)) break;
}

void ReadSlowly(PtyRun& run, double seconds, int bytesPerSecond) {
    double end = Now() + seconds;
    // There are about 100 turns a second, so 1000 bytes a second means 10 bytes a turn. What is
    // not read stays in the terminal, and once that is full the program's blocking writes wait, as
    // on a slow line.
    size_t chunk = static_cast<size_t>(bytesPerSecond / 100 > 0 ? bytesPerSecond / 100 : 1);
    char buffer[4096];
    while (Now() < end) {
        usleep(10'000);
        pollfd fd{run.master, POLLIN, 0};
        // Polls without waiting, because a read with nothing there would block past the deadline.
        if (poll(&fd, 1, 0) <= 0) continue;
        ssize_t n = read(run.master, buffer, std::min(chunk, sizeof buffer));
        if (n <= 0) return;
        run.output.append(buffer, static_cast<size_t>(n));
        vterm_input_write(Vt(run), buffer, static_cast<size_t>(n));
    }
}

bool WaitForExit(PtyRun& run, double seconds) {
    double end = Now() + seconds;
    while (Now() < end) {
        // Reading comes before the check for exit: a program stuck writing to a full terminal
        // would never end.
        bool open = Pump(run, 0.02);
        int status;
        if (waitpid(run.pid, &status, WNOHANG) == run.pid) {
            run.exitStatus = status;
            // The last output may still lie in the terminal after the process is gone. The drain
            // stops at the first quiet moment, since a background child could hold the terminal
            // open.
            while (Pump(run, 0.05)) {
                pollfd fd{run.master, POLLIN, 0};
                if (poll(&fd, 1, 0) <= 0) break;
            }
            // The process has been reaped and its number may be used again, so Finish must not
            // signal it.
            run.pid = -1;
            return true;
        }
        // At end of output Pump returns at once; the pause keeps this loop from spinning until the
        // process can be reaped.
        if (!open) usleep(10000);
    }
    return false;
}

// Bytes written to the master arrive as typed input and pass through the line discipline, so a
// control character can raise a signal if the modes allow it.
void SendKeys(PtyRun& run, const std::string& bytes) {
    ssize_t ignored = write(run.master, bytes.data(), bytes.size());
    (void)ignored;
}

void Resize(PtyRun& run, int rows, int columns) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    // The kernel tells the foreground processes of a new size with SIGWINCH. The emulator and the
    // run's own size have to change along with it, or the row and column loops would read a
    // different screen from the one the program draws.
    ioctl(run.master, TIOCSWINSZ, &size);
    vterm_set_size(Vt(run), rows, columns);
    run.rows = rows;
    run.columns = columns;
}

ScreenCell CellAt(PtyRun& run, int row, int column) {
    VTermScreenCell cell;
    VTermPos pos{row - 1, column - 1};
    vterm_screen_get_cell(vterm_obtain_screen(Vt(run)), pos, &cell);
    ScreenCell out;
    // A cell holds a base character and any combining ones after it, ended by a zero.
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i]; ++i)
        out.text += Utf8(cell.chars[i]);
    // A cell never written to reads as a blank, so that it still takes up a place in the row's
    // text.
    if (out.text.empty()) out.text.push_back(' ');
    out.foreground = ColourIndex(cell.fg, true);
    out.background = ColourIndex(cell.bg, false);
    out.blink = cell.attrs.blink;
    return out;
}

std::string CellsText(PtyRun& run, int row, int column, int count) {
    std::string text;
    for (int c = column; c < column + count && c <= run.columns; ++c)
        text += CellAt(run, row, c).text;
    return text;
}

// Trailing blanks are kept. Characters outside ASCII take several bytes, so an offset in this text
// is not a column number.
std::string ScreenRowText(PtyRun& run, int row) {
    std::string text;
    for (int column = 1; column <= run.columns; ++column) text += CellAt(run, row, column).text;
    return text;
}

void CursorAt(PtyRun& run, int& row, int& column) {
    VTermPos pos;
    vterm_state_get_cursorpos(vterm_obtain_state(Vt(run)), &pos);
    row = pos.row + 1;
    column = pos.col + 1;
}

bool WaitForCursor(PtyRun& run, int row, int column, double seconds) {
    double end = Now() + seconds;
    for (;;) {
        int r, c;
        CursorAt(run, r, c);
        if (r == row && c == column) return true;
        if (Now() >= end) return false;
        ReadFor(run, 0.02);
    }
}

bool TerminalEchoes(PtyRun& run) {
    termios modes;
    tcgetattr(run.master, &modes);
    // True only with both flags on, as in ordinary line-by-line input; a program that has cleared
    // either one gives false.
    return (modes.c_lflag & ECHO) && (modes.c_lflag & ICANON);
}

termios TerminalModes(PtyRun& run) {
    termios modes{};
    tcgetattr(run.master, &modes);
    return modes;
}

// Compares the fields one by one, because bytes of the structure outside them may differ between
// equal settings.
bool SameModes(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

void StopTerminalOutput(PtyRun& run, bool stopped) {
    // O_NOCTTY keeps this terminal from becoming the test's own controlling terminal.
    int slave = open(ptsname(run.master), O_RDWR | O_NOCTTY);
    if (slave < 0) return;
    tcflow(slave, stopped ? TCOOFF : TCOON);
    close(slave);
}

bool WaitForProgram(PtyRun& run, const std::string& program, double seconds) {
    double end = Now() + seconds;
    // The link follows an exec, so it changes when the shell replaces itself with the command.
    // Only the process started directly is looked at; FindProgram also covers its descendants.
    std::string link = "/proc/" + std::to_string(run.pid) + "/exe";
    for (;;) {
        char target[4096];
        ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
        if (n > 0) {
            std::string path(target, static_cast<size_t>(n));
            // This compares endings, so "cat" would also match /usr/bin/netcat; a leading slash
            // makes the name exact.
            if (path.size() >= program.size() &&
                path.compare(path.size() - program.size(), program.size(), program) == 0)
                return true;
        }
        if (Now() >= end) return false;
        if (!Pump(run, 0.01)) return false;
    }
}

bool WaitForOutput(PtyRun& run, const std::string& bytes, size_t from, double seconds) {
    double end = Now() + seconds;
    for (;;) {
        // A caller can note the log's size before sending keys and pass it as `from`, so that
        // older output doesn't match.
        if (run.output.size() > from && run.output.find(bytes, from) != std::string::npos)
            return true;
        if (Now() >= end || !Pump(run, 0.01)) return false;
    }
}

std::string ProcFile(pid_t pid, const char* name) {
    // read(), not a stream: a process reaped between the open and the read
    // fails the read with ESRCH, which a stream's buffer throws for.
    int fd = open(("/proc/" + std::to_string(pid) + "/" + name).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return "";
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
    close(fd);
    return text;
}

namespace {

pid_t ParentOf(pid_t pid) {
    std::string stat = ProcFile(pid, "stat");
    // The name in parentheses may itself hold blanks or parentheses, so the last one is searched
    // for. In "42 (a b) S 7", two places on is the S, which is skipped, and 7 is the parent.
    size_t paren = stat.rfind(')');
    if (paren == std::string::npos) return -1;
    int parent = -1;
    std::sscanf(stat.c_str() + paren + 2, "%*c %d", &parent);
    return parent;
}

bool Descends(pid_t pid, pid_t ancestor) {
    // A process counts as its own descendant, so the started process matches too. The walk ends at
    // process 1, at a process that is gone (-1), or after 64 steps.
    for (int depth = 0; pid > 1 && depth < 64; ++depth, pid = ParentOf(pid))
        if (pid == ancestor) return true;
    return false;
}

} // namespace

pid_t FindProgram(PtyRun& run, const std::string& program, double seconds) {
    double end = Now() + seconds;
    for (;;) {
        if (DIR* proc = opendir("/proc")) {
            pid_t found = -1;
            while (dirent* entry = readdir(proc)) {
                pid_t pid = std::atoi(entry->d_name);
                // Entries of /proc that aren't processes have names that atoi turns into 0.
                if (pid <= 0) continue;
                char target[4096];
                std::string link = "/proc/" + std::to_string(pid) + "/exe";
                ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
                // The link can't be read for kernel threads, processes that have just ended or
                // those of other users; they are passed over.
                if (n <= 0) continue;
                std::string path(target, static_cast<size_t>(n));
                if (path.size() >= program.size() &&
                    path.compare(path.size() - program.size(), program.size(), program) == 0 &&
                    Descends(pid, run.pid))
                    found = pid;
            }
            closedir(proc);
            if (found > 0) return found;
        }
        if (Now() >= end || !Pump(run, 0.01)) return -1;
    }
}

long BytesWritten(pid_t pid) {
    std::string io = ProcFile(pid, "io");
    size_t at = io.find("wchar: ");
    // The number starts after the 7 characters of "wchar: ". The count covers writes to any
    // descriptor, not only the terminal, and -1 means it could not be read.
    return at == std::string::npos ? -1 : std::atol(io.c_str() + at + 7);
}

bool WaitForSystemCall(PtyRun& run, pid_t pid, const std::vector<long>& numbers, double seconds) {
    double end = Now() + seconds;
    for (;;) {
        // The line opens with the call's number and its arguments follow; atol stops at the blank
        // between them. Call numbers differ between processor architectures.
        long number = std::atol(ProcFile(pid, "syscall").c_str());
        for (long n : numbers)
            if (n == number) return true;
        if (Now() >= end) return false;
        Pump(run, 0.01);
    }
}

void Finish(PtyRun& run) {
    // The check matters: kill with -1 would signal every process the test may signal. The waitpid
    // then reaps the child so that no zombie is left.
    if (run.pid > 0) {
        kill(run.pid, SIGKILL);
        waitpid(run.pid, nullptr, 0);
        run.pid = -1;
    }
    if (run.master >= 0) close(run.master);
    // Resetting the fields makes a second call do nothing.
    run.master = -1;
    if (run.vterm) vterm_free(Vt(run));
    run.vterm = nullptr;
}

std::string WhyNoTmpfsMounts() {
    if (geteuid() != 0) return "needs root to mount a tmpfs of a chosen size";
    // Being root is not enough in some containers, so a real attempt decides. Errors are sent to
    // the pipe so that the reason can be quoted.
    FILE* probe = popen("unshare -m true 2>&1", "r");
    if (!probe) return "cannot run unshare";
    std::string said;
    char buffer[256];
    while (fgets(buffer, sizeof buffer, probe)) said += buffer;
    if (pclose(probe) == 0) return "";
    while (!said.empty() && said.back() == '\n') said.pop_back();
    return "no private mount namespace here (unshare -m: " + said + ")";
}
