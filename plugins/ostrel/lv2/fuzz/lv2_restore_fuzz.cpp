// libFuzzer target: the LV2 state restore with any stored value. The first
// byte picks the value's type (string, chunk or another) and whether the
// control ports move before the restore. The plug-in must refuse or apply,
// never crash, and what it applied must save and restore back to the same
// document.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "lv2_test_host.h"

using ostrel::lv2::testing::StoredValue;
using ostrel::lv2::testing::TestHost;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t mode = data[0];
    const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);

    TestHost host;
    if (!host.loaded()) std::abort();
    if (mode & 4) host.controls[0] = 7.0f;
    host.activate();
    StoredValue value = host.document_value(bytes, (mode & 1) == 0);
    if (mode & 2) value.type = host.urid(LV2_ATOM__Float);
    const LV2_State_Status restored = host.restore(value);
    host.run();

    StoredValue saved;
    if (host.save(saved) != LV2_STATE_SUCCESS) std::abort();
    if (restored == LV2_STATE_SUCCESS) {
        TestHost again;
        if (again.restore(saved) != LV2_STATE_SUCCESS) std::abort();
        StoredValue resaved;
        again.save(resaved);
        if (resaved.bytes != saved.bytes) std::abort();
    }
    return 0;
}
