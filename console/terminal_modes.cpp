#include "console/terminal_modes.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "console/speaker.h"
#include "console/terminal_output.h"

namespace {

bool sessionActive = false;
bool keyboardIsTerminal = false;
termios originalModes;
termios rawModes;
int wakePipe[2] = {-1, -1};
volatile sig_atomic_t repaintRequested = 0;

constexpr int endingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int handledSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGCONT, SIGWINCH};

void Wake() {
    char byte = 1;
    ssize_t ignored = write(wakePipe[1], &byte, 1);
    (void)ignored;
}

// Everything a handler does to give the terminal back: one write of constant
// bytes, the saved modes, the speaker silenced. All async-signal-safe.
void GiveTerminalBack() {
    SpeakerEmergencyStop();
    TerminalOutputEmergencyEnd();
    if (keyboardIsTerminal) tcsetattr(STDIN_FILENO, TCSANOW, &originalModes);
}

void InstallHandler(int signal, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    for (int s : handledSignals) sigaddset(&action.sa_mask, s);
    action.sa_flags = SA_RESTART;
    sigaction(signal, &action, nullptr);
}

// Takes the signal's default action (ending or stopping the process) from
// inside its handler; returns if that action lets the process go on.
void RaiseWithDefaultAction(int signal) {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigaction(signal, &action, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(signal);
    sigprocmask(SIG_BLOCK, &only, nullptr);
}

void OnEndingSignal(int signal) {
    GiveTerminalBack();
    // End by the signal, as command-line tools do.
    RaiseWithDefaultAction(signal);
}

void OnStop(int) {
    int saved = errno;
    GiveTerminalBack();
    RaiseWithDefaultAction(SIGTSTP);
    // Continued: the SIGCONT handler has taken the terminal again.
    InstallHandler(SIGTSTP, OnStop);
    errno = saved;
}

void OnContinue(int) {
    int saved = errno;
    if (keyboardIsTerminal) tcsetattr(STDIN_FILENO, TCSANOW, &rawModes);
    repaintRequested = 1;
    Wake();
    errno = saved;
}

void OnResize(int) {
    int saved = errno;
    repaintRequested = 1;
    Wake();
    errno = saved;
}

} // namespace

// A closed standard descriptor would be taken by the next file opened (the
// wake pipe, the sound device). It reads as an ended input, writes go nowhere.
static void OpenClosedStandardDescriptors() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd)
        if (fcntl(fd, F_GETFD) < 0 && errno == EBADF) {
            int opened = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
            if (opened >= 0 && opened != fd) {
                dup2(opened, fd);
                close(opened);
            }
        }
}

void TerminalSessionBegin() {
    if (sessionActive) return;
    sessionActive = true;
    OpenClosedStandardDescriptors();
    // Waits end on time: the retrace pacing sleeps for tens of microseconds and
    // tone boundaries are due to the millisecond.
    prctl(PR_SET_TIMERSLACK, 1UL);
    if (pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) wakePipe[0] = wakePipe[1] = -1;

    keyboardIsTerminal = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &originalModes) == 0;
    if (keyboardIsTerminal) {
        rawModes = originalModes;
        // Input: no break signal, CR stays CR, no parity check or stripping,
        // and Ctrl-S / Ctrl-Q are keys rather than flow control.
        rawModes.c_iflag &= static_cast<tcflag_t>(~(BRKINT | ICRNL | INPCK | ISTRIP | IXON));
        // Eight-bit characters.
        rawModes.c_cflag |= CS8;
        // No echo, a byte at a time, no Ctrl-V, and Ctrl-C / Ctrl-Z are keys.
        rawModes.c_lflag &= static_cast<tcflag_t>(~(ECHO | ICANON | IEXTEN | ISIG));
        // Reads happen only after poll says a byte is there.
        rawModes.c_cc[VMIN] = 1;
        rawModes.c_cc[VTIME] = 0;
        // Output processing stays as the shell had it. TCSANOW, not TCSAFLUSH:
        // keys typed before now are kept for the key wait.
        tcsetattr(STDIN_FILENO, TCSANOW, &rawModes);
    }
    for (int s : endingSignals) InstallHandler(s, OnEndingSignal);
    InstallHandler(SIGTSTP, OnStop);
    InstallHandler(SIGCONT, OnContinue);
    InstallHandler(SIGWINCH, OnResize);
}

void TerminalSessionEnd() {
    if (!sessionActive) return;
    sigset_t old;
    BlockTerminalSignals(&old);
    if (keyboardIsTerminal) tcsetattr(STDIN_FILENO, TCSANOW, &originalModes);
    keyboardIsTerminal = false;
    sessionActive = false;
    RestoreSignalMask(&old);
}

bool TerminalSessionActive() {
    return sessionActive;
}

bool ConsoleIsInteractive() {
    return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO);
}

bool KeyboardIsTerminal() {
    return keyboardIsTerminal;
}

int SignalWakeDescriptor() {
    return wakePipe[0];
}

bool TakeRepaintRequest() {
    if (!repaintRequested) return false;
    repaintRequested = 0;
    char drain[64];
    while (wakePipe[0] >= 0 && read(wakePipe[0], drain, sizeof drain) > 0) {
    }
    return true;
}

void BlockTerminalSignals(sigset_t* old) {
    sigset_t block;
    sigemptyset(&block);
    for (int s : handledSignals) sigaddset(&block, s);
    sigprocmask(SIG_BLOCK, &block, old);
}

void RestoreSignalMask(const sigset_t* old) {
    sigprocmask(SIG_SETMASK, old, nullptr);
}
