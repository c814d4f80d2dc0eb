// The few calls of the Windows multimedia library (winmm.dll) that the clock
// and the sound card make. The library is loaded when first needed, so the
// one-line report never maps it.
#pragma once
#include <windows.h>

#include <mmsystem.h>

struct WinmmCalls {
    MMRESULT(WINAPI* timeBeginPeriod)(UINT period);
    MMRESULT(WINAPI* waveOutOpen)
    (LPHWAVEOUT device, UINT id, LPCWAVEFORMATEX format, DWORD_PTR callback, DWORD_PTR instance,
     DWORD flags);
    MMRESULT(WINAPI* waveOutPrepareHeader)(HWAVEOUT device, LPWAVEHDR header, UINT size);
    MMRESULT(WINAPI* waveOutUnprepareHeader)(HWAVEOUT device, LPWAVEHDR header, UINT size);
    MMRESULT(WINAPI* waveOutWrite)(HWAVEOUT device, LPWAVEHDR header, UINT size);
    MMRESULT(WINAPI* waveOutReset)(HWAVEOUT device);
    MMRESULT(WINAPI* waveOutClose)(HWAVEOUT device);
};

// The library's calls, or null where it cannot be loaded.
const WinmmCalls* Winmm();
// Calls of a test's own in place of the library's (null: the library again).
void WinmmUse(const WinmmCalls* calls);
