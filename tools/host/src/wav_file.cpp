#include "wav_file.h"
#include "error_text.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>

namespace tarnwick::host {
namespace {

std::uint32_t u32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t u16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
void put(std::string& s, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        s.push_back(static_cast<char>((v >> (8 * i)) & 0xffu));
}

}  // namespace

bool read_wav(const std::string& path, AudioFile& out, std::string& error) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return fail_with(error, "cannot read " + path);
    const std::vector<unsigned char> d((std::istreambuf_iterator<char>(f)), {});
    if (d.size() < 12 || std::memcmp(d.data(), "RIFF", 4) != 0 ||
        std::memcmp(d.data() + 8, "WAVE", 4) != 0) {
        return fail_with(error, "cannot read " + path + ": not a WAV file");
    }
    std::uint16_t format = 0, bits = 0;
    std::size_t at = 12;
    const unsigned char* data = nullptr;
    std::size_t data_size = 0;
    while (at + 8 <= d.size()) {
        const std::uint32_t size = u32(&d[at + 4]);
        const std::size_t body = at + 8;
        if (body + size > d.size()) break;
        if (std::memcmp(&d[at], "fmt ", 4) == 0 && size >= 16) {
            format = u16(&d[body]);
            out.channels = u16(&d[body + 2]);
            out.sample_rate = u32(&d[body + 4]);
            bits = u16(&d[body + 14]);
            if (format == 0xFFFE && size >= 26) format = u16(&d[body + 24]);
        } else if (std::memcmp(&d[at], "data", 4) == 0) {
            data = &d[body];
            data_size = size;
        }
        at = body + size + (size & 1u);
    }
    const bool supported =
        (format == 1 && (bits == 16 || bits == 24 || bits == 32)) || (format == 3 && bits == 32);
    if (data == nullptr || out.channels == 0 || !supported) {
        return fail_with(error, "cannot read " + path + ": unsupported WAV format");
    }
    const std::size_t width = bits / 8u;
    const std::size_t count = data_size / width;
    out.interleaved.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned char* p = data + i * width;
        float v = 0.0f;
        if (format == 3) {
            std::memcpy(&v, p, 4);
        } else if (bits == 16) {
            v = static_cast<float>(static_cast<std::int16_t>(u16(p))) / 32768.0f;
        } else if (bits == 24) {
            const std::int32_t s =
                static_cast<std::int32_t>((static_cast<std::uint32_t>(p[0]) << 8) |
                                          (static_cast<std::uint32_t>(p[1]) << 16) |
                                          (static_cast<std::uint32_t>(p[2]) << 24)) >>
                8;
            v = static_cast<float>(s) / 8388608.0f;
        } else {
            v = static_cast<float>(static_cast<double>(static_cast<std::int32_t>(u32(p))) /
                                   2147483648.0);
        }
        out.interleaved[i] = v;
    }
    return true;
}

bool write_wav(const std::string& path, const AudioFile& in, int bits, std::string& error) {
    const bool is_float = bits == 32;
    const std::uint32_t width = static_cast<std::uint32_t>(bits) / 8u;
    const auto data_size = static_cast<std::uint32_t>(in.interleaved.size() * width);
    std::string s;
    s += "RIFF";
    put(s, 36 + data_size, 4);
    s += "WAVEfmt ";
    put(s, 16, 4);
    put(s, is_float ? 3 : 1, 2);
    put(s, in.channels, 2);
    put(s, in.sample_rate, 4);
    put(s, in.sample_rate * in.channels * width, 4);
    put(s, in.channels * width, 2);
    put(s, static_cast<std::uint32_t>(bits), 2);
    s += "data";
    put(s, data_size, 4);
    for (float v : in.interleaved) {
        if (is_float) {
            std::uint32_t raw = 0;
            std::memcpy(&raw, &v, 4);
            put(s, raw, 4);
        } else {
            const double scale = bits == 16 ? 32767.0 : 8388607.0;
            const double clipped = std::clamp(static_cast<double>(v), -1.0, 1.0);
            const auto q = static_cast<std::int32_t>(std::lround(clipped * scale));
            put(s, static_cast<std::uint32_t>(q), static_cast<int>(width));
        }
    }
    std::ofstream f(path, std::ios::binary);
    f.write(s.data(), static_cast<std::streamsize>(s.size()));
    if (!f) return fail_with(error, "cannot write " + path);
    return true;
}

}  // namespace tarnwick::host
