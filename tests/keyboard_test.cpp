#include "host/keyboard.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "host/event_wait.h"
#include "tests/manual_clock.h"
#include "tests/test_support.h"

namespace {

// The keyboard reads a pipe the test writes into; the waits are the real
// ones, on the manual clock, so how long each took is exact.
class KeyboardTest : public ConsoleTest {
  protected:
    void SetUp() override {
        ConsoleTest::SetUp();
        ASSERT_EQ(pipe(keys), 0);
        KeyboardAttach(keys[0], true);
    }
    void TearDown() override {
        close(keys[0]);
        close(keys[1]);
        ConsoleTest::TearDown();
    }
    void Type(const std::string& bytes) {
        ASSERT_EQ(write(keys[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    int keys[2] = {-1, -1};
};

TEST_F(KeyboardTest, NoKeyMeansNoWait) {
    Nanoseconds start = ClockNow();
    EXPECT_EQ(PollKey(), "");
    EXPECT_EQ(ClockNow(), start);
}

TEST_F(KeyboardTest, AWholeSequenceIsOneKeyAtOnce) {
    Type("\x1b[Ax");
    Nanoseconds start = ClockNow();
    EXPECT_EQ(PollKey(), ExtendedKey(72));
    EXPECT_EQ(ClockNow(), start);
    EXPECT_EQ(PollKey(), "x") << "the typeahead behind it stays";
}

TEST_F(KeyboardTest, ALoneEscIsTheEscKeyAfter300Milliseconds) {
    Type("\x1b");
    Nanoseconds start = ClockNow();
    EXPECT_EQ(PollKey(), "\x1b");
    EXPECT_EQ(ClockNow() - start, 300 * nanosecondsPerMillisecond);
}

TEST_F(KeyboardTest, ASequenceCutOffIsDroppedAfter500Milliseconds) {
    Type("\x1b[1;");
    Nanoseconds start = ClockNow();
    EXPECT_EQ(PollKey(), ExtendedKey(0));
    EXPECT_EQ(ClockNow() - start, 500 * nanosecondsPerMillisecond);
}

// A repaint's wake and a key, both there as a wait begins at a deadline
// already past: the repaint is taken first, and the key is still seen.
TEST_F(KeyboardTest, AKeyBehindARepaintIsStillSeenAtTheDeadline) {
    ClockUseReal();
    EventWaitBegin();
    EventWaitWake();
    Type("x");
    EXPECT_TRUE(AwaitEvent(ClockNow(), keys[0]));
    EXPECT_EQ(PollKey(), "x");
}

TEST_F(KeyboardTest, WithoutAKeyboardNothingWaits) {
    KeyboardAttach(noWaitable, false);
    Nanoseconds start = ClockNow();
    WaitForKey();
    EXPECT_EQ(ClockNow(), start);
}

// A keyboard that has ended (the terminal hung up, with SIGHUP ignored as
// under nohup) ends the key wait rather than reading it again and again.
TEST_F(KeyboardTest, AKeyboardThatHasEndedEndsTheWait) {
    close(keys[1]);
    keys[1] = -1;
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        WaitForKey();
        _exit(PollKey().empty() ? 0 : 1);
    }
    int status = 0;
    pid_t ended = 0;
    for (int look = 0; look < 200 && ended == 0; ++look) {
        ended = waitpid(child, &status, WNOHANG);
        if (ended == 0) usleep(10'000);
    }
    if (ended == 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    EXPECT_EQ(ended, child) << "the wait went on after the keyboard had ended";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

} // namespace
