#include "plugin_params.h"

#include <bit>
#include <cmath>

namespace ostrel {

std::uint64_t Param::pack(Value v) {
    return static_cast<std::uint64_t>(std::bit_cast<std::uint32_t>(v.plain)) |
           static_cast<std::uint64_t>(std::bit_cast<std::uint32_t>(v.normalized)) << 32;
}

Param::Value Param::unpack(std::uint64_t word) {
    return {std::bit_cast<float>(static_cast<std::uint32_t>(word)),
            std::bit_cast<float>(static_cast<std::uint32_t>(word >> 32))};
}

Param::Param(const ParamInfo& info)
    : info_(info),
      value_(
          pack({info.default_value, static_cast<float>(to_normalized(info, info.default_value))})) {
    static_assert(std::atomic<std::uint64_t>::is_always_lock_free);
}

float Param::plain() const {
    const Value v = unmodulated();
    const float offset = modulation();
    if (offset == 0.0f) return v.plain;
    // The effective normalized value is the set one moved by the offset.
    const double n = static_cast<double>(v.normalized) + static_cast<double>(offset);
    if (info_.stepped()) return switch_on(n) ? 1.0f : 0.0f;
    return from_normalized(info_, n);
}

bool Param::set_normalized(double normalized) {
    const std::optional<double> n = accepted_normalized(info_, normalized);
    if (!n) return false;  // a host's damaged value moves nothing
    const float plain = info_.stepped() ? static_cast<float>(*n) : from_normalized(info_, *n);
    value_.store(pack({plain, static_cast<float>(*n)}), std::memory_order_relaxed);
    return true;
}

bool Param::set_plain(double plain) {
    const std::optional<float> p = accepted_plain(info_, plain);
    if (!p) return false;
    value_.store(pack({*p, static_cast<float>(to_normalized(info_, *p))}),
                 std::memory_order_relaxed);
    return true;
}

void Param::set_modulation(double offset) {
    if (!std::isfinite(offset)) return;
    modulation_.store(static_cast<float>(offset), std::memory_order_relaxed);
}

std::optional<std::size_t> PluginParams::index_of(std::uint32_t host_id) const {
    for (std::size_t i = 0; i < PARAM_COUNT; ++i) {
        if (params_[i].host_id() == host_id) return i;
    }
    return std::nullopt;
}

Settings PluginParams::settings() const {
    std::array<float, PARAM_COUNT> plain{};
    for (std::size_t i = 0; i < PARAM_COUNT; ++i)
        plain[i] = params_[i].plain();
    return settings_from(plain);
}

}  // namespace ostrel
