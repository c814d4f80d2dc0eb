// What a wait can watch for readiness: a descriptor on POSIX hosts, a handle
// on Windows.
#pragma once

#ifdef _WIN32
using Waitable = void*; // a HANDLE
constexpr Waitable noWaitable = nullptr;
#else
using Waitable = int; // a file descriptor
constexpr Waitable noWaitable = -1;
#endif
