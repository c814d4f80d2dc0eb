// The console's run-time error stop: the message on a new line, where it
// happened, and on an interactive console a wait for a fresh key; then the end
// of the program with exit code 0.
#pragma once
#include "core/runtime_error.h"

[[noreturn]] void ErrorStop(RuntimeErrorCode code, const ErrorSite& site, const void* raisedFrom);
