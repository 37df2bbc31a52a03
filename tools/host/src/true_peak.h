#pragma once

// Sample peak and true peak of an audio file's samples. The true peak is the
// largest magnitude of the waveform between the samples too, found by
// oversampling 4x as ITU-R BS.1770 describes for true-peak meters (dBTP).

#include <cstdint>
#include <string>
#include <vector>

namespace tarnwick::host {

struct Peaks {
    double sample = 0.0;     ///< largest |sample|, linear
    double true_peak = 0.0;  ///< largest |value| of the 4x-oversampled waveform, linear
};

/// Peaks over all channels of interleaved samples.
Peaks measure_peaks(const std::vector<float>& interleaved, std::uint32_t channels);

/// "sample peak -0.3 dBFS, true peak +1.5 dBTP"
std::string peaks_text(const Peaks& peaks);

}  // namespace tarnwick::host
