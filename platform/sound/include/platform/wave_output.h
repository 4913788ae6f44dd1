// Wave output: the device's sound output as a queue of PCM buffers.
//
// A program writes buffers; they play in the order written, and as each one
// has been played the output calls the done callback once, on its own output
// thread. Every backend hands every buffer back (an output that cannot reach
// a speaker still plays in real time into nothing), so a writer that waits for
// its buffers never waits for ever.
//
// Backends:
//   sdl       SDL2 audio; the device's wave volume scales what is heard
//   null      a real-time sink that plays into nothing
//   wav file  the same sink, writing every buffer to a WAV file
//             (CEDEV_AUDIO_OUT); the file holds the signal handed to the
//             output, before the device's volume, so tests can compare samples
//             exactly
//   fake      hand-stepped, for deterministic tests (fake_wave_output.h)
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/status.h"

namespace platform {

// Linear PCM, little-endian, interleaved.
struct WaveFormat {
  int32_t channels = 1;
  int32_t rate = 16000;  // frames per second
  int32_t bits = 16;     // 8 (unsigned) or 16 (signed)

  int32_t FrameBytes() const { return channels * bits / 8; }
  // 1 or 2 channels, 8 or 16 bits, a rate of 1 to 192000.
  bool Valid() const {
    return channels >= 1 && channels <= 2 && (bits == 8 || bits == 16) && rate >= 1 &&
           rate <= 192000;
  }
  friend bool operator==(const WaveFormat&, const WaveFormat&) = default;
};

// Called on the output thread once for each buffer, in the order written.
using BufferDone = std::function<void()>;

class WaveOutput {
 public:
  // Closes.
  virtual ~WaveOutput() = default;

  // Queues a copy of `bytes` bytes (whole frames). False when the output is
  // closed or `bytes` is not a positive number of whole frames.
  virtual bool Write(const void* data, int32_t bytes) = 0;
  // Stops the output. Buffers still queued are dropped without their done
  // callback (the wav-file sink still writes them to its file). Once Close
  // returns no callback runs any more. Idempotent.
  virtual void Close() = 0;

  // "sdl", "null", "wav file" or "fake".
  virtual const char* name() const = 0;
};

// The real-time sink: each buffer takes its playing time, counted from when
// the previous one ended (or from its write when the output was idle).
// With a `wav_path` the buffers are also appended to that host file, whose
// header is kept valid after every buffer. Fails with kInvalidArgument when
// the format is not valid, and with the system's reason, `wav_path` as the
// file, when the file cannot be created or written.
Result<std::unique_ptr<WaveOutput>> OpenRealTimeSink(const WaveFormat& format, BufferDone done,
                                                     const std::string& wav_path);

// SDL2 audio on the default output device. Fails with kInvalidArgument for a
// format that is not valid, and with kUnavailable when SDL audio cannot start
// or is not built in.
Result<std::unique_ptr<WaveOutput>> OpenSdlWaveOutput(const WaveFormat& format, BufferDone done);

// The output the environment asks for: the wav-file sink when CEDEV_AUDIO_OUT
// names a file; SDL audio when the display is SDL (CEDEV_DISPLAY=sdl, or
// unset with a screen available) and audio starts; else the null sink.
// Never null.
std::unique_ptr<WaveOutput> OpenWaveOutputFromEnvironment(const WaveFormat& format,
                                                          BufferDone done);

// The wave-output volume of the default device: the low 16 bits are the left
// channel, the high 16 bits the right, 0xFFFF full. On an emulated device it
// is the device's (kept and logged there); else a process-wide value that
// starts at full. Setting returns true iff the value was taken.
bool SetWaveOutVolume(uint32_t volume);
uint32_t GetWaveOutVolume();

}  // namespace platform
