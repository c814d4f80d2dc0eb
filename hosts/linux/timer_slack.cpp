/*
 * Sets the calling thread's timer slack to 1 ns; 0 would restore its default.
 */
#include "hosts/posix/timer_slack.h"

#include <sys/prctl.h>

void TightenTimerSlack() {
    prctl(PR_SET_TIMERSLACK, 1UL);
}
