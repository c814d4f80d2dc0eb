// Nothing wakes a wait under DOS: there are no signals to hand over.
#include "host/wake_channel.h"

Waitable WakeChannelOpen() {
    return noWaitable;
}
void WakeChannelSignal() {}
void WakeChannelDrain() {}
