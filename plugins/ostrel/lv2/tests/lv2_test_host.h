/*
 * Creates the plug-in in this process through its LV2 descriptor and drives it by the C callbacks
 * a host would use. The constructor offers the chosen features and connects the ports to the
 * object's own public arrays. A test then sets controls and in, calls activate() and run(), and
 * reads out, readings, latency and log. save() and restore() carry a StoredValue through the state
 * callbacks, while plugin() reaches past the C interface to the instance itself. If instantiation
 * fails, no port is connected and loaded() is false; check it before any call that uses the
 * handle.
 */
#pragma once

// A minimal LV2 host for the shell's tests and fuzzer: the URID map, the
// plug-in's ports over plain buffers, and the state extension's store and
// retrieve over one stored value.

#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "lv2_host_services.h"
#include "lv2_ids.h"
#include "lv2_plugin.h"

namespace ostrel::lv2::testing {

/// One stored state property, as a host keeps it.
struct StoredValue {
    LV2_URID key = 0;
    LV2_URID type = 0;
    std::vector<char> bytes;
};

class TestHost {
  public:
    static constexpr std::uint32_t BLOCK = 512;

    /// With `with_inline_display` the host offers Ardour's queue_draw, and
    /// counts the calls.
    explicit TestHost(std::uint32_t channels = 2, bool with_map = true,
                      bool with_inline_display = false)
        : channels_(channels), descriptor_(descriptor(channels == 2 ? 0 : 1)) {
        // The entries not filled stay null, and the first of them ends the list for the plug-in.
        // With all three features n reaches 3 and features[3] is that end, so a fourth feature
        // needs a longer array.
        const LV2_Feature* features[4] = {&log_feature_};
        std::size_t n = 1;
        if (with_map) features[n++] = &map_feature_;
        if (with_inline_display) features[n++] = &inline_display_feature_;
        handle_ = descriptor_->instantiate(descriptor_, 48000.0, "", features);
        if (handle_ == nullptr) return;
        for (std::size_t i = 0; i < PARAM_COUNT; ++i) {
            controls[i] = static_cast<float>(PARAMS[i].default_value);
            descriptor_->connect_port(handle_, param_port(i, channels_), &controls[i]);
        }
        descriptor_->connect_port(handle_, LATENCY_PORT, &latency);
        // NaN equals no number and is not finite, so a reading the plug-in leaves unwritten fails
        // a test's equality and isfinite checks alike.
        readings.fill(std::numeric_limits<float>::quiet_NaN());  // not written yet
        for (std::size_t i = 0; i < READING_COUNT; ++i)
            descriptor_->connect_port(handle_, reading_port(i, channels_), &readings[i]);
        // With one channel, in[1] and out[1] stay empty and must not be indexed. The plug-in keeps
        // these data pointers, so resizing a vector later would leave its port dangling.
        for (std::uint32_t c = 0; c < channels_; ++c) {
            in[c].assign(BLOCK, 0.0f);
            out[c].assign(BLOCK, 0.0f);
            descriptor_->connect_port(handle_, input_port(c), in[c].data());
            descriptor_->connect_port(handle_, output_port(channels_, c), out[c].data());
        }
    }
    ~TestHost() {
        if (handle_ != nullptr) descriptor_->cleanup(handle_);
    }
    // A copy would share the handle and clean it up twice, and the ports would still point into
    // the first object.
    TestHost(const TestHost&) = delete;
    TestHost& operator=(const TestHost&) = delete;

    bool loaded() const { return handle_ != nullptr; }
    LV2_Handle handle() const { return handle_; }
    Lv2Plugin& plugin() const { return *instance_of(handle_); }
    void activate() { descriptor_->activate(handle_); }
    // The connected buffers hold BLOCK frames, so a larger count would run past them; 0 is
    // allowed.
    void run(std::uint32_t frames = BLOCK) { descriptor_->run(handle_, frames); }
    LV2_URID urid(const char* uri) { return map_.map(uri); }

    const LV2_State_Interface& state() const {
        return *static_cast<const LV2_State_Interface*>(
            descriptor_->extension_data(LV2_STATE__interface));
    }
    /// Saves into `stored` (the one property the plug-in writes).
    LV2_State_Status save(StoredValue& stored) {
        return state().save(
            handle_,
            [](LV2_State_Handle h, std::uint32_t key, const void* value, std::size_t size,
               std::uint32_t type, std::uint32_t) {
                auto& s = *static_cast<StoredValue*>(h);
                const auto* bytes = static_cast<const char*>(value);
                // The value is copied because the plug-in's pointer need only hold during this
                // call. A second store would replace the first.
                s = {key, type, std::vector<char>(bytes, bytes + size)};
                return LV2_STATE_SUCCESS;
            },
            &stored, 0, nullptr);
    }
    LV2_State_Status restore(const StoredValue& stored) {
        return state().restore(
            handle_,
            [](LV2_State_Handle h, std::uint32_t key, std::size_t* size, std::uint32_t* type,
               std::uint32_t* flags) -> const void* {
                const auto& s = *static_cast<const StoredValue*>(h);
                // UridMap numbers from 1, so a default StoredValue with key 0 matches no mapped
                // key and reads as a missing property.
                if (key != s.key) return nullptr;
                *size = s.bytes.size();
                *type = s.type;
                *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
                // Points into the caller's StoredValue without a copy, so it holds only while that
                // value lives unchanged.
                return s.bytes.data();
            },
            const_cast<StoredValue*>(&stored), 0, nullptr);
    }
    StoredValue document_value(const std::string& document, bool as_string = true) {
        StoredValue v{urid(DOCUMENT_KEY), urid(as_string ? LV2_ATOM__String : LV2_ATOM__Chunk),
                      std::vector<char>(document.begin(), document.end())};
        // A string's size counts its null: 10 characters give 11 bytes, but 10 as a chunk.
        if (as_string) v.bytes.push_back('\0');
        return v;
    }

    void deactivate() { descriptor_->deactivate(handle_); }
    void connect(std::uint32_t port, void* data) { descriptor_->connect_port(handle_, port, data); }

    /// The plug-in's picture for a strip `width` wide, at most `max_height`.
    const InlineDisplaySurface* render_strip(std::uint32_t width, std::uint32_t max_height) {
        const auto* display = static_cast<const InlineDisplayInterface*>(
            descriptor_->extension_data(INLINE_DISPLAY_INTERFACE));
        return display != nullptr ? display->render(handle_, width, max_height) : nullptr;
    }
    /// queue_draw calls so far (from run(), on the audio thread).
    std::size_t draws_queued() const { return draws_queued_.load(); }

    std::array<float, PARAM_COUNT> controls{};
    float latency = -1.0f;
    std::array<float, READING_COUNT> readings{};
    std::array<std::vector<float>, 2> in, out;
    HostLog log;

  private:
    // map_ and the public log must be declared before the features that take their pointers, as
    // members are initialised in this order. They also outlive the plug-in, since the destructor's
    // body cleans up before any member goes.
    UridMap map_;
    LV2_Feature map_feature_{LV2_URID__map, map_.feature_data()};
    LV2_Feature log_feature_{LV2_LOG__log, log.feature_data()};
    std::atomic<std::size_t> draws_queued_{0};
    // The handle is the counter itself. It is atomic because run() may raise it on one thread
    // while a test reads it on another.
    InlineDisplayHost inline_display_{
        &draws_queued_, [](void* counter) { ++*static_cast<std::atomic<std::size_t>*>(counter); }};
    LV2_Feature inline_display_feature_{INLINE_DISPLAY_QUEUE_DRAW, &inline_display_};
    std::uint32_t channels_;
    const LV2_Descriptor* descriptor_;
    LV2_Handle handle_ = nullptr;
};

}  // namespace ostrel::lv2::testing
