#pragma once

// Minimal WAV reading and writing for builds without libsndfile (Windows):
// PCM 16/24/32-bit and 32-bit float in, 32-bit float or 16/24-bit PCM out.

#include <cstdint>
#include <string>
#include <vector>

namespace tarnwick::host {

struct AudioFile {
    std::uint32_t sample_rate = 0;
    std::uint32_t channels = 0;
    std::vector<float> interleaved;
};

bool read_wav(const std::string& path, AudioFile& out, std::string& error);
/// `bits` 32 writes float samples, 16 or 24 integer samples (clipped).
bool write_wav(const std::string& path, const AudioFile& in, int bits, std::string& error);

}  // namespace tarnwick::host
