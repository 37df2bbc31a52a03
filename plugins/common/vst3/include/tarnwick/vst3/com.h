#pragma once

// COM-style objects for the VST3 ABI: what a host holds is a pointer to a
// pointer to a table of functions. One C++ object offers several interfaces,
// each such pointer leading back to the object. Reference counts are shared
// by all interfaces of an object.

#include <atomic>
#include <cstdint>
#include <cstring>

#include "tarnwick/vst3/travesty.h"

namespace tarnwick::vst3 {

/// One interface of `Owner`: the host sees the address of `table`.
template <class Owner, class Table>
struct Interface {
    const Table* table;
    Owner* owner;

    void* as_interface() { return this; }
    static Owner& of(void* self) { return *static_cast<Interface*>(self)->owner; }
};

/// The funknown functions of an interface, each leading to its owner's
/// query(iid, obj), add_ref() and release().
template <class InterfaceType>
struct UnknownFunctions {
    static v3_result V3_API query_interface(void* p, const v3_tuid iid, void** obj) {
        return InterfaceType::of(p).query(iid, obj);
    }
    static std::uint32_t V3_API ref(void* p) { return InterfaceType::of(p).add_ref(); }
    static std::uint32_t V3_API unref(void* p) { return InterfaceType::of(p).release(); }
    /// Fills a table's funknown part.
    template <class Table>
    static void fill(Table& t) {
        t.query_interface = &query_interface;
        t.ref = &ref;
        t.unref = &unref;
    }
};

inline bool same_iid(const v3_tuid a, const v3_tuid b) {
    return std::memcmp(a, b, sizeof(v3_tuid)) == 0;
}

/// A reference count starting at one.
class RefCount {
  public:
    std::uint32_t add() { return count_.fetch_add(1, std::memory_order_relaxed) + 1; }
    /// The count left; the caller deletes the object at zero.
    std::uint32_t release() { return count_.fetch_sub(1, std::memory_order_acq_rel) - 1; }

  private:
    std::atomic<std::uint32_t> count_{1};
};

/// The funknown part of a host object.
inline v3_funknown* unknown_of(void* object) {
    return *static_cast<v3_funknown**>(object);
}

/// Queries a host object for an interface (null when it has none); the
/// caller releases what it got. Its functions: v3_cpp_obj(object)->fn(object, ...).
template <class Table>
Table** query(void* object, const v3_tuid iid) {
    if (object == nullptr) return nullptr;
    void* found = nullptr;
    if (unknown_of(object)->query_interface(object, iid, &found) != V3_OK) return nullptr;
    return static_cast<Table**>(found);
}

inline void add_ref(void* object) {
    if (object != nullptr) unknown_of(object)->ref(object);
}

inline void release(void* object) {
    if (object != nullptr) unknown_of(object)->unref(object);
}

}  // namespace tarnwick::vst3
