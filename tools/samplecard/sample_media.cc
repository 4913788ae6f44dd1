// The pictures and sounds of the sample card, drawn from formulas.
#include <cmath>
#include <cstdint>
#include <string>

#include "formats/byte_writer.h"
#include "formats/sound_writer.h"
#include "sample_card.h"

namespace samplecard {

std::string SampleSound(bool speech) {
  constexpr int kRate = 16000;
  const int count = kRate * 3 / 10;
  const double pitch = speech ? 880.0 : 660.0;
  std::vector<int16_t> samples(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    // A tone that fades in and out over its 0.3 s.
    const double envelope = std::sin(M_PI * i / count);
    samples[static_cast<size_t>(i)] =
        static_cast<int16_t>(12000.0 * envelope * std::sin(2 * M_PI * pitch * i / kRate));
  }
  const std::vector<uint8_t> file = formats::VoiceSampleFile(0, samples, kRate);
  return std::string(file.begin(), file.end());
}

std::string SplashPicture(int width, int height) {
  const uint32_t row = (static_cast<uint32_t>(width) * 3 + 3) & ~3u;
  const uint32_t pixels = row * static_cast<uint32_t>(height);
  formats::ByteWriter w;
  w.U8('B');
  w.U8('M');
  w.U32(14 + 40 + pixels);
  w.U32(0);
  w.U32(14 + 40);
  w.U32(40);
  w.U32(static_cast<uint32_t>(width));
  w.U32(static_cast<uint32_t>(height));
  w.U16(1);   // planes
  w.U16(24);  // bits per pixel
  w.U32(0);   // no compression
  w.U32(pixels);
  w.U32(2835);  // 72 dpi
  w.U32(2835);
  w.U32(0);
  w.U32(0);
  // Rows bottom-up: a dusk sky over a road that runs to the horizon.
  for (int y = height - 1; y >= 0; --y) {
    for (int x = 0; x < width; ++x) {
      const double fy = static_cast<double>(y) / height;
      const double fx = static_cast<double>(x) / width;
      uint8_t r = static_cast<uint8_t>(40 + 180 * fy), g = static_cast<uint8_t>(60 + 80 * fy),
              b = static_cast<uint8_t>(150 - 90 * fy);
      if (fy > 0.6) {
        const double half = 0.05 + 0.45 * (fy - 0.6) / 0.4;
        if (std::fabs(fx - 0.5) < half) r = g = b = 70;
        if (std::fabs(fx - 0.5) < 0.01 && static_cast<int>(fy * 40) % 2 == 0) r = g = b = 240;
      }
      w.U8(b);
      w.U8(g);
      w.U8(r);
    }
    w.Zeros(row - static_cast<uint32_t>(width) * 3);
  }
  const std::vector<uint8_t>& b = w.Buffer();
  return std::string(b.begin(), b.end());
}

}  // namespace samplecard
