#pragma once

// Loads the built Ostrel.clap through our host, as a DAW would.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "clap_loader.h"

namespace ostrel::e2e {

/// A word for the shell, whatever it holds (paths with spaces, quotes).
inline std::string shell_word(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) {
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

/// The built plug-in, loaded once. Without it no test can run: the process
/// ends with the reason (rather than failing on a null library).
inline const tarnwick::host::PluginLibrary& library() {
    static std::unique_ptr<tarnwick::host::PluginLibrary> lib = [] {
        std::string error;
        auto l = tarnwick::host::PluginLibrary::open(OSTREL_CLAP_PATH, error);
        if (!l) {
            std::fprintf(stderr, "%s\n", error.c_str());
            std::exit(1);
        }
        return l;
    }();
    return *lib;
}

inline std::unique_ptr<tarnwick::host::HostedPlugin> make_plugin(bool timer_support = true) {
    std::string error;
    auto p = tarnwick::host::HostedPlugin::create(library(), "", error, timer_support);
    EXPECT_TRUE(p) << error;
    return p;
}

inline const clap_plugin_params_t& params_of(const tarnwick::host::HostedPlugin& p) {
    return *p.extension<clap_plugin_params_t>(CLAP_EXT_PARAMS);
}

inline bool select_config(tarnwick::host::HostedPlugin& p, clap_id id) {
    return p.extension<clap_plugin_audio_ports_config_t>(CLAP_EXT_AUDIO_PORTS_CONFIG)
        ->select(p.plugin(), id);
}

/// Sets a parameter (normalized) through params.flush.
inline void set_param(tarnwick::host::HostedPlugin& p, const char* name, double normalized) {
    const auto id = p.find_param(name);
    ASSERT_TRUE(id) << name;
    p.queue({*id, normalized});
    p.flush();
}

using Channels = std::vector<std::vector<float>>;

/// A stereo instance activated at `rate` and processing.
inline std::unique_ptr<tarnwick::host::HostedPlugin> running_at(double rate) {
    auto p = make_plugin();
    EXPECT_TRUE(p->activate(rate, 1, 4096));
    EXPECT_TRUE(p->start_processing());
    return p;
}

/// A block of `frames` with one input and one output bus, as a host builds
/// it (no events: add them to the result).
inline clap_process_t one_bus_block(clap_audio_buffer_t& in, clap_audio_buffer_t& out,
                                    std::uint32_t frames) {
    clap_process_t block{};
    block.steady_time = -1;
    block.frames_count = frames;
    block.audio_inputs = &in;
    block.audio_outputs = &out;
    block.audio_inputs_count = 1;
    block.audio_outputs_count = 1;
    return block;
}

/// A state blob: an 8-byte little-endian length `prefix`, then `document`.
inline std::vector<std::uint8_t> blob_of(const std::string& document, std::uint64_t prefix) {
    std::vector<std::uint8_t> blob(8);
    for (std::size_t i = 0; i < 8; ++i)
        blob[i] = static_cast<std::uint8_t>(prefix >> (8 * i));
    blob.insert(blob.end(), document.begin(), document.end());
    return blob;
}

/// Renders `input` in blocks of `block` frames and returns the output.
inline Channels render(tarnwick::host::HostedPlugin& p, const Channels& input, std::size_t block) {
    const std::size_t frames = input[0].size();
    Channels out(input.size(), std::vector<float>(frames));
    Channels bin(input.size(), std::vector<float>(block)), bout = bin;
    for (std::size_t start = 0; start < frames; start += block) {
        const std::size_t n = std::min(block, frames - start);
        for (std::size_t c = 0; c < input.size(); ++c) {
            std::copy(input[c].begin() + static_cast<std::ptrdiff_t>(start),
                      input[c].begin() + static_cast<std::ptrdiff_t>(start + n), bin[c].begin());
        }
        p.process(bin, bout, static_cast<std::uint32_t>(n));
        for (std::size_t c = 0; c < input.size(); ++c) {
            std::copy(bout[c].begin(), bout[c].begin() + static_cast<std::ptrdiff_t>(n),
                      out[c].begin() + static_cast<std::ptrdiff_t>(start));
        }
    }
    return out;
}

/// The same channels, sample for sample, to the bit.
inline bool same_bits(const Channels& a, const Channels& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t c = 0; c < a.size(); ++c) {
        if (a[c].size() != b[c].size() ||
            std::memcmp(a[c].data(), b[c].data(), a[c].size() * sizeof(float)) != 0) {
            return false;
        }
    }
    return true;
}

}  // namespace ostrel::e2e
