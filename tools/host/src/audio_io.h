#pragma once

// Reading and writing audio files for the host tool: libsndfile where it is
// available (WAV, AIFF, FLAC ...), plain WAV otherwise.

#include <string>

#include "wav_file.h"

namespace tarnwick::host {

bool read_audio(const std::string& path, AudioFile& out, std::string& error);
/// `bits` 32 writes float WAV; 16 or 24 integer WAV.
bool write_audio(const std::string& path, const AudioFile& in, int bits, std::string& error);

}  // namespace tarnwick::host
