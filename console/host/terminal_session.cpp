#include "console/host/terminal_session.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "console/host/event_wait.h"
#include "console/host/keyboard.h"
#include "console/host/speaker.h"
#include "console/host/terminal_output.h"

namespace {

struct SessionState {
    bool active = false;
    bool rawKeyboard = false;
    int keyboard = -1;
    termios originalModes;
    termios rawModes;
};
SessionState state;

constexpr int endingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int handledSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGCONT, SIGWINCH};

// Everything a handler does to give the terminal back: one write of constant
// bytes, the saved modes, the speaker silenced. All async-signal-safe.
void GiveTerminalBack() {
    SpeakerEmergencyStop();
    TerminalOutputEmergencyEnd();
    if (state.rawKeyboard) tcsetattr(state.keyboard, TCSANOW, &state.originalModes);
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
    if (state.rawKeyboard) tcsetattr(state.keyboard, TCSANOW, &state.rawModes);
    TerminalRequestRepaint();
    EventWaitWake();
    errno = saved;
}

void OnResize(int) {
    int saved = errno;
    TerminalRequestRepaint();
    EventWaitWake();
    errno = saved;
}

// A closed standard descriptor would be taken by the next file opened (the
// wake pipe, the sound device). It reads as an ended input, writes go nowhere.
void OpenClosedStandardDescriptors() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd)
        if (fcntl(fd, F_GETFD) < 0 && errno == EBADF) {
            int opened = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
            if (opened >= 0 && opened != fd) {
                dup2(opened, fd);
                close(opened);
            }
        }
}

} // namespace

void TerminalSessionBegin() {
    if (state.active) return;
    state.active = true;
    OpenClosedStandardDescriptors();
    // Waits end on time: the retrace pacing sleeps for tens of microseconds and
    // tone boundaries are due to the millisecond.
    prctl(PR_SET_TIMERSLACK, 1UL);
    EventWaitBegin();

    state.keyboard = KeyboardDescriptor();
    state.rawKeyboard =
        KeyboardIsTerminal() && tcgetattr(state.keyboard, &state.originalModes) == 0;
    if (state.rawKeyboard) {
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
    }
    for (int s : endingSignals) InstallHandler(s, OnEndingSignal);
    InstallHandler(SIGTSTP, OnStop);
    InstallHandler(SIGCONT, OnContinue);
    InstallHandler(SIGWINCH, OnResize);
}

void TerminalSessionEnd() {
    if (!state.active) return;
    sigset_t block, old;
    sigemptyset(&block);
    for (int s : handledSignals) sigaddset(&block, s);
    sigprocmask(SIG_BLOCK, &block, &old);
    if (state.rawKeyboard) tcsetattr(state.keyboard, TCSANOW, &state.originalModes);
    state.rawKeyboard = false;
    state.active = false;
    sigprocmask(SIG_SETMASK, &old, nullptr);
}

bool ConsoleIsInteractive() {
    return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO);
}
