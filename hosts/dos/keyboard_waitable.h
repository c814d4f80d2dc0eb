// The BIOS keyboard as a wait sees it: ready while a key waits in the
// BIOS's buffer.
#pragma once
#include "host/waitable.h"

constexpr Waitable biosKeyboard = 0;
