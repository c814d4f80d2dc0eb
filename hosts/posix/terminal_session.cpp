#include "host/terminal_session.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "host/event_wait.h"
#include "host/keyboard.h"
#include "host/speaker.h"
#include "host/terminal_output.h"
#include "hosts/posix/standard_descriptors.h"
#include "hosts/posix/terminal_descriptors.h"

namespace {

struct SessionState {
    bool decided = false;
    bool interactive = false;
    bool raw = false; // the keyboard's modes are the program's while in the foreground
    // Whether the raw modes are on the terminal now: not while stopped or
    // continued in the background, until the program is the foreground again.
    volatile sig_atomic_t modesTaken = 0;
    int keyboard = -1;
    termios originalModes;
    termios rawModes;
};
SessionState state;

// Signals whose default ends the process: the terminal is given back first.
// The second group are crashes, which still dump core where that is allowed.
constexpr int endingSignals[] = {SIGINT,  SIGTERM,   SIGHUP,  SIGQUIT, SIGUSR1, SIGUSR2,
                                 SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGSEGV,
                                 SIGBUS,  SIGFPE,    SIGILL,  SIGABRT, SIGTRAP, SIGSYS};
constexpr int otherHandledSignals[] = {SIGTSTP, SIGCONT, SIGWINCH};

void AddHandledSignals(sigset_t& set) {
    for (int s : endingSignals) sigaddset(&set, s);
    for (int s : otherHandledSignals) sigaddset(&set, s);
}

// Whether the terminal is the program's to change: only while its process
// group is the terminal's foreground. Once a job-control shell has stopped
// the program it has taken the terminal and its modes back, and a change
// from the background would stop the program again (SIGTTOU).
bool InForeground() {
    return tcgetpgrp(state.keyboard) == getpgrp();
}

// Everything a handler does to give the terminal back, all async-signal-safe:
// the modes first, then the speaker, then the reset bytes, offered for a
// bounded time, so a stalled terminal cannot hold the program. From the
// background only the speaker is stopped.
void GiveTerminalBack() {
    bool foreground = InForeground();
    if (state.raw && foreground) tcsetattr(state.keyboard, TCSANOW, &state.originalModes);
    state.modesTaken = 0;
    SpeakerEmergencyStop();
    if (foreground) TerminalOutputEmergencyEnd();
}

// Continued in the background (bg, or kill's SIGCONT), the terminal is left
// alone: a key read there stops the program, and the continue that brings it
// to the foreground takes the terminal then.
void TakeTerminalAgain() {
    if (state.raw && InForeground()) {
        tcsetattr(state.keyboard, TCSANOW, &state.rawModes);
        state.modesTaken = 1;
    }
    TerminalRequestRepaint();
    EventWaitWake();
}

void InstallHandler(int signal, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    AddHandledSignals(action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(signal, &action, nullptr);
}

// A signal the caller set to be ignored (nohup, a script's background job)
// stays ignored.
void HandleUnlessIgnored(int signal, void (*handler)(int)) {
    struct sigaction found {};
    if (sigaction(signal, nullptr, &found) == 0 && found.sa_handler == SIG_IGN) return;
    InstallHandler(signal, handler);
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

bool ContinuePending() {
    sigset_t pending;
    return sigpending(&pending) == 0 && sigismember(&pending, SIGCONT) == 1;
}

void OnStop(int) {
    int saved = errno;
    GiveTerminalBack();
    RaiseWithDefaultAction(SIGTSTP);
    // Stopped and continued, SIGCONT waits behind this handler and takes the
    // terminal again. Where the stop could not happen (the kernel discards it
    // in an orphaned process group) nothing will continue us: keep the terminal.
    if (!ContinuePending()) TakeTerminalAgain();
    InstallHandler(SIGTSTP, OnStop);
    errno = saved;
}

void OnContinue(int) {
    int saved = errno;
    TakeTerminalAgain();
    errno = saved;
}

void OnResize(int) {
    int saved = errno;
    TerminalRequestRepaint();
    EventWaitWake();
    errno = saved;
}

// The keyboard: the controlling terminal, else standard input where it is a
// terminal; only while the program is in the terminal's foreground. -1: none.
int OpenKeyboard() {
    int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0 && isatty(STDIN_FILENO)) fd = fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3);
    if (fd >= 0 && tcgetpgrp(fd) != getpgrp()) {
        close(fd);
        fd = -1;
    }
    return fd;
}

void TakeRawMode() {
    state.raw = tcgetattr(state.keyboard, &state.originalModes) == 0;
    if (!state.raw) return;
    termios& raw = state.rawModes;
    raw = state.originalModes;
    // Input: no break signal, CR stays CR, no parity check or stripping,
    // and Ctrl-S / Ctrl-Q are keys rather than flow control.
    raw.c_iflag &= static_cast<tcflag_t>(~(BRKINT | ICRNL | INPCK | ISTRIP | IXON));
    // Eight-bit characters.
    raw.c_cflag |= CS8;
    // No echo, a byte at a time, no Ctrl-V, and Ctrl-C / Ctrl-Z are keys.
    raw.c_lflag &= static_cast<tcflag_t>(~(ECHO | ICANON | IEXTEN | ISIG));
    // Reads happen only after poll says a byte is there.
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    // Output processing stays as the shell had it. TCSANOW, not TCSAFLUSH:
    // keys typed before now are kept for the key wait.
    tcsetattr(state.keyboard, TCSANOW, &raw);
    state.modesTaken = 1;
}

} // namespace

bool TerminalSessionBegin() {
    if (state.decided) return state.interactive;
    state.decided = true;
    // Every alert and the error stop begin here, before any device is opened
    // (the keyboard, the wake pipe, the sound device, even where the alert is
    // plain lines), so none takes a closed standard descriptor's number. The
    // one-line report opens nothing.
    OpenClosedStandardDescriptors();
    if (!isatty(STDOUT_FILENO)) return false;
    state.keyboard = OpenKeyboard();
    if (state.keyboard < 0) return false;
    state.interactive = true;
    TerminalOutputOfferKeyboard(state.keyboard);

    EventWaitBegin();
    KeyboardAttach(state.keyboard, true);
    // The handlers are in place before the modes change, so no way out can
    // leave them changed.
    for (int s : endingSignals) HandleUnlessIgnored(s, OnEndingSignal);
    HandleUnlessIgnored(SIGTSTP, OnStop);
    HandleUnlessIgnored(SIGCONT, OnContinue);
    HandleUnlessIgnored(SIGWINCH, OnResize);
    sigset_t block, old;
    sigemptyset(&block);
    AddHandledSignals(block);
    sigprocmask(SIG_BLOCK, &block, &old);
    TakeRawMode();
    sigprocmask(SIG_SETMASK, &old, nullptr);
    return true;
}

void TerminalSessionEnd() {
    if (!state.raw) return;
    sigset_t block, old;
    sigemptyset(&block);
    AddHandledSignals(block);
    sigprocmask(SIG_BLOCK, &block, &old);
    tcsetattr(state.keyboard, TCSANOW, &state.originalModes);
    state.raw = false;
    sigprocmask(SIG_SETMASK, &old, nullptr);
}

// `bg` continues the program in the background (it leaves the terminal
// alone there), and a shell's `fg` then sends no SIGCONT to a job already
// running: the wait looks, once a tick, whether the program is the
// foreground again.
bool TerminalSessionAwaitsForeground() {
    return state.raw && !state.modesTaken;
}

bool TerminalSessionTakeBack() {
    if (!TerminalSessionAwaitsForeground() || !InForeground()) return false;
    sigset_t block, old;
    sigemptyset(&block);
    AddHandledSignals(block);
    sigprocmask(SIG_BLOCK, &block, &old);
    tcsetattr(state.keyboard, TCSANOW, &state.rawModes);
    state.modesTaken = 1;
    sigprocmask(SIG_SETMASK, &old, nullptr);
    TerminalRequestRepaint();
    return true;
}

bool ConsoleIsInteractive() {
    return state.interactive;
}
