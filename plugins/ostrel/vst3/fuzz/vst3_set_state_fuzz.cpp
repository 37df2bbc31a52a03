// libFuzzer target: the VST3 component's setState with any stream. The first
// byte picks the framing (a correct length prefix before the rest, or the
// rest as raw stream bytes) and how many bytes each read hands over. The
// plug-in must refuse or apply, never crash, and what it applied must save
// and load back to the same bytes.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tarnwick/vst3/com.h"
#include "vst3_plugin.h"

namespace {

/// A read-only or write-only stream over a byte vector.
struct Stream {
    const void* table;
    std::vector<std::uint8_t> bytes;
    std::size_t at = 0;
    std::int32_t chunk = 1;
};

struct StreamTable : v3_funknown {
    v3_bstream stream;
};

const StreamTable TABLE = [] {
    StreamTable t{};
    t.query_interface = [](void* self, const v3_tuid, void** obj) -> v3_result {
        *obj = self;
        return V3_OK;
    };
    t.ref = [](void*) -> std::uint32_t { return 1; };
    t.unref = [](void*) -> std::uint32_t { return 1; };
    t.stream.read = [](void* self, void* buffer, std::int32_t n, std::int32_t* got) -> v3_result {
        auto& s = *static_cast<Stream*>(self);
        const auto count = static_cast<std::size_t>(
            std::min<std::int64_t>({n, s.chunk, static_cast<std::int64_t>(s.bytes.size() - s.at)}));
        if (count > 0) std::memcpy(buffer, s.bytes.data() + s.at, count);
        s.at += count;
        *got = static_cast<std::int32_t>(count);
        return V3_OK;
    };
    t.stream.write = [](void* self, void* buffer, std::int32_t n,
                        std::int32_t* written) -> v3_result {
        auto& s = *static_cast<Stream*>(self);
        const auto* b = static_cast<const std::uint8_t*>(buffer);
        s.bytes.insert(s.bytes.end(), b, b + n);
        *written = n;
        return V3_OK;
    };
    t.stream.seek = [](void*, std::int64_t, std::int32_t, std::int64_t*) -> v3_result {
        return V3_NOT_IMPLEMENTED;
    };
    t.stream.tell = [](void* self, std::int64_t* pos) -> v3_result {
        *pos = static_cast<std::int64_t>(static_cast<Stream*>(self)->at);
        return V3_OK;
    };
    return t;
}();

v3_bstream** as_stream(Stream& s) {
    s.table = &TABLE;
    return reinterpret_cast<v3_bstream**>(&s);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    Stream in;
    in.chunk = 1 + (data[0] >> 1) * 37;
    const std::uint8_t* rest = data + 1;
    const std::size_t length = size - 1;
    if ((data[0] & 1) == 0) {
        for (int i = 0; i < 8; ++i)
            in.bytes.push_back(static_cast<std::uint8_t>((length >> (8 * i)) & 0xff));
    }
    in.bytes.insert(in.bytes.end(), rest, rest + length);

    auto** component =
        static_cast<v3_component**>(ostrel::vst3::Vst3Plugin::create(v3_component_iid));
    if (component == nullptr) std::abort();
    const v3_result loaded = v3_cpp_obj(component)->set_state(component, as_stream(in));
    Stream saved;
    if (v3_cpp_obj(component)->get_state(component, as_stream(saved)) != V3_OK) std::abort();
    if (loaded == V3_OK) {
        // What was applied saves and loads back to the same bytes.
        auto** again =
            static_cast<v3_component**>(ostrel::vst3::Vst3Plugin::create(v3_component_iid));
        Stream reread;
        reread.bytes = saved.bytes;
        reread.chunk = 4096;
        if (v3_cpp_obj(again)->set_state(again, as_stream(reread)) != V3_OK) std::abort();
        Stream resaved;
        v3_cpp_obj(again)->get_state(again, as_stream(resaved));
        if (resaved.bytes != saved.bytes) std::abort();
        tarnwick::vst3::release(again);
    }
    tarnwick::vst3::release(component);
    return 0;
}
