// The few calls of ALSA's PCM interface that the sound card makes, as the
// library exports them (libasound.so.2). The library is opened at run time,
// so building the program needs no ALSA headers, and running it no ALSA.
#pragma once

namespace alsa {

struct Pcm;                       // the library's snd_pcm_t, never looked into
using Frames = long;              // snd_pcm_sframes_t
using FrameCount = unsigned long; // snd_pcm_uframes_t

// The library's enumeration values for what the sound card asks for.
constexpr int streamPlayback = 0;             // SND_PCM_STREAM_PLAYBACK
constexpr int openNonBlocking = 1;            // SND_PCM_NONBLOCK
constexpr int formatS16LittleEndian = 2;      // SND_PCM_FORMAT_S16_LE
constexpr int accessReadWriteInterleaved = 3; // SND_PCM_ACCESS_RW_INTERLEAVED

using ErrorHandler = void (*)(const char* file, int line, const char* function, int error,
                              const char* format, ...);

using Open = int (*)(Pcm** pcm, const char* name, int stream, int mode);
using SetParams = int (*)(Pcm* pcm, int format, int access, unsigned channels, unsigned rate,
                          int softResample, unsigned latencyMicroseconds);
using WriteInterleaved = Frames (*)(Pcm* pcm, const void* buffer, FrameCount frames);
using AvailableUpdate = Frames (*)(Pcm* pcm);
using Recover = int (*)(Pcm* pcm, int error, int silent);
using Prepare = int (*)(Pcm* pcm);
using Drop = int (*)(Pcm* pcm);
using Close = int (*)(Pcm* pcm);
using SetErrorHandler = int (*)(ErrorHandler handler);

} // namespace alsa
