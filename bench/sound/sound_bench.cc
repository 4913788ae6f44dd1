// The speed of the sound layer.
//
//   sound_bench [benchmark flags]   conversion of 10 s voice samples, in times
//                                   real time; mixing 8 channels block by
//                                   block, as a share of one core
//   sound_bench realtime SECONDS    8 channels played through the real-time
//                                   sink: the process's CPU time over the
//                                   wall time
//   sound_bench make DIR SECONDS    DIR/pcm.snd and DIR/ima.snd (DIR made
//                                   when missing), and the same samples for
//                                   a peer: DIR/pcm.raw (s16) and
//                                   DIR/ima.raw (the IMA codes, high nibble
//                                   first, as sox -t ima reads them)
//   sound_bench convert IN OUT      one conversion, as a whole process
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>

#include "core/block_memory.h"
#include "formats/sound_writer.h"
#include "platform/fake_wave_output.h"
#include "platform/file_system.h"
#include "wavemix/voice_sample.h"
#include "wavemix/wav_sound.h"
#include "wavemix/wave_mix.h"

namespace {

constexpr int kSeconds = 10;
constexpr int kRate = 16000;

std::string Temp(const std::string& name) {
  return "/tmp/sound-bench-" + std::to_string(getpid()) + "-" + name;
}

std::vector<int16_t> Speechlike(int count) {
  std::vector<int16_t> s(count);
  uint32_t noise = 1;
  for (int i = 0; i < count; ++i) {
    noise = noise * 1103515245 + 12345;
    s[i] =
        static_cast<int16_t>(((i * 311) % 4000) * 4 - 8000 + static_cast<int>(noise >> 22) - 512);
  }
  return s;
}

void Write(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::string why;
  if (!formats::WriteFileBytes(path, bytes, &why)) {
    std::fprintf(stderr, "%s\n", why.c_str());
    std::exit(1);
  }
}

void BM_ConvertVoiceSample(benchmark::State& state) {
  platform::ScopedFileSystem host(platform::HostFileSystem());
  const uint32_t coding = static_cast<uint32_t>(state.range(0));
  const std::string snd = Temp("sample.snd"), wav = Temp("sample.wav");
  Write(snd, formats::VoiceSampleFile(coding, Speechlike(kSeconds * kRate)));
  for (auto _ : state) {
    if (!fw::ConvertVoiceSample(snd.c_str(), wav.c_str()).ok()) state.SkipWithError("failed");
  }
  // Seconds of audio converted per second: times real time.
  state.counters["x_realtime"] = benchmark::Counter(
      static_cast<double>(kSeconds) * state.iterations(), benchmark::Counter::kIsRate);
  std::remove(snd.c_str());
  std::remove(wav.c_str());
}
BENCHMARK(BM_ConvertVoiceSample)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Eight long sounds of `rate` and `channels` in the channels.
struct EightSounds {
  EightSounds(fw::WaveMix& mixer, int rate, int channels) : mixer_(mixer) {
    const std::string path =
        Temp("long-" + std::to_string(rate) + "-" + std::to_string(channels) + ".wav");
    Write(path, formats::WavFile(Speechlike(rate * channels * 120), rate, channels));
    path_ = path;
    Start();
  }
  ~EightSounds() {
    Drop();
    std::remove(path_.c_str());
  }
  // All eight from their start.
  void Start() {
    Drop();
    for (auto& sound : sounds_) {
      sound = fw::MakeRef<fw::CWavSound>(path_.c_str());
      mixer_.Play(sound.get(), 40000);
    }
  }
  void Drop() {
    for (auto& sound : sounds_) {
      if (!sound) continue;
      mixer_.Stop(sound.get());
      mixer_.ReleaseSound(std::move(sound));
    }
  }
  fw::WaveMix& mixer_;
  fw::CRef<fw::CMixSound> sounds_[8];
  std::string path_;
};

void BM_MixEightChannels(benchmark::State& state) {
  platform::ScopedFileSystem host(platform::HostFileSystem());
  platform::FakeWaveOutput* output = nullptr;
  fw::WaveMix mixer([&](const platform::WaveFormat& format, platform::BufferDone done) {
    auto fake = std::make_unique<platform::FakeWaveOutput>(format, std::move(done));
    output = fake.get();
    return fake;
  });
  {
    EightSounds sounds(mixer, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    output->WaitForQueued(8, 10000);
    for (auto _ : state) {
      if (mixer.BusyChannels() < 8) {  // two minutes of sound mixed: again
        state.PauseTiming();
        sounds.Start();
        state.ResumeTiming();
      }
      // One block played: the mixer mixes the next one.
      output->CompleteOne();
      if (!output->WaitForQueued(8, 10000)) state.SkipWithError("the mixer stalled");
    }
  }
  // Time spent per 64 ms of audio: the share of one core mixing takes.
  state.counters["core_share"] = benchmark::Counter(
      0.064 * state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MixEightChannels)->Args({16000, 1})->Args({44100, 2})->UseRealTime();

double CpuSeconds() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec + t.tv_nsec / 1e9;
}

int RealTime(int seconds) {
  platform::ScopedFileSystem host(platform::HostFileSystem());
  fw::WaveMix mixer([](const platform::WaveFormat& format, platform::BufferDone done) {
    auto sink = platform::OpenRealTimeSink(format, std::move(done), "");
    return sink.ok() ? std::move(*sink) : nullptr;
  });
  EightSounds sounds(mixer, 16000, 1);
  const double cpu = CpuSeconds();
  const auto start = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double used = CpuSeconds() - cpu;
  std::printf("8 channels, 16000 Hz mono, %.1f s real time: %.4f s CPU, %.3f %% of one core\n",
              wall, used, 100 * used / wall);
  return 0;
}

}  // namespace

int Make(const std::string& dir, int seconds) {
  std::error_code error;
  std::filesystem::create_directories(dir, error);  // a failure shows in the first write
  const std::vector<int16_t> samples = Speechlike(seconds * kRate);
  Write(dir + "/pcm.snd", formats::VoiceSampleFile(0, samples));
  Write(dir + "/ima.snd", formats::VoiceSampleFile(1, samples));
  std::vector<uint8_t> raw(samples.size() * 2);
  std::memcpy(raw.data(), samples.data(), raw.size());
  Write(dir + "/pcm.raw", raw);
  Write(dir + "/ima.raw", formats::EncodeImaAdpcm(samples));
  return 0;
}

int Convert(const char* in, const char* out) {
  platform::ScopedFileSystem host(platform::HostFileSystem());
  const platform::Status status = fw::ConvertVoiceSample(in, out);
  if (!status.ok()) std::fprintf(stderr, "sound_bench: %s\n", status.ToString().c_str());
  return status.ok() ? 0 : 1;
}

int main(int argc, char** argv) {
  fw::MemoryStart();
  const std::string mode = argc > 1 ? argv[1] : "";
  if (argc == 3 && mode == "realtime") return RealTime(std::atoi(argv[2]));
  if (argc == 4 && mode == "make") return Make(argv[2], std::atoi(argv[3]));
  if (argc == 4 && mode == "convert") return Convert(argv[2], argv[3]);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
