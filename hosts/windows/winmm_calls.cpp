/*
 * Resolves the winmm.dll functions at run time and hands them out as one table. The outcome of the
 * first real load stays in the shared state, so later calls get the same table or the same null.
 */
#include "hosts/windows/winmm_calls.h"

namespace {

struct WinmmState {
    bool tried = false;
    bool loaded = false;
    WinmmCalls calls{};
    const WinmmCalls* instead = nullptr;
};
WinmmState state;

template <typename F> bool Load(HMODULE library, F& function, const char* name) {
    function = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(library, name)));
    return function != nullptr;
}

} // namespace

void WinmmUse(const WinmmCalls* calls) {
    state.instead = calls;
}

const WinmmCalls* Winmm() {
    if (state.instead) return state.instead;
    if (state.tried) return state.loaded ? &state.calls : nullptr;
    // Set before the load, so a failure is remembered too: loaded stays false and later calls
    // return null without another attempt.
    state.tried = true;
    HMODULE library = LoadLibraryExW(L"winmm.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!library) return nullptr;
    WinmmCalls& c = state.calls;
    // The chain stops at the first missing function, so the table is handed out only with all its
    // pointers set.
    state.loaded = Load(library, c.timeBeginPeriod, "timeBeginPeriod") &&
                   Load(library, c.waveOutOpen, "waveOutOpen") &&
                   Load(library, c.waveOutPrepareHeader, "waveOutPrepareHeader") &&
                   Load(library, c.waveOutUnprepareHeader, "waveOutUnprepareHeader") &&
                   Load(library, c.waveOutWrite, "waveOutWrite") &&
                   Load(library, c.waveOutReset, "waveOutReset") &&
                   Load(library, c.waveOutClose, "waveOutClose");
    return state.loaded ? &state.calls : nullptr;
}
