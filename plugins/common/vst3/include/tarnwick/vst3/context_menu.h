#pragma once

// The host's context menu in VST3 (IComponentHandler3, IContextMenu), which
// the travesty headers do not carry, declared in their form: each table
// holds the interface's own functions after funknown's three (reached with
// v3_cpp_obj), the interface ids as the SDK gives them.

#include "tarnwick/vst3/travesty.h"

extern "C" {

/// One item of the menu (the plug-in's own items; Ostrel adds none).
struct v3_context_menu_item {
    v3_str_128 name;
    std::int32_t tag;
    std::int32_t flags;
};

struct v3_context_menu {
    std::int32_t(V3_API* get_item_count)(void* self);
    v3_result(V3_API* get_item)(void* self, std::int32_t index, v3_context_menu_item* item,
                                void** target);
    v3_result(V3_API* add_item)(void* self, const v3_context_menu_item* item, void* target);
    v3_result(V3_API* remove_item)(void* self, const v3_context_menu_item* item, void* target);
    /// Shows the menu; x and y in pixels from the view's top-left corner.
    v3_result(V3_API* popup)(void* self, std::int32_t x, std::int32_t y);
};

struct v3_component_handler3 {
    /// The host's menu for a parameter (null: a menu of the whole plug-in),
    /// or null when it makes none; the caller releases it.
    v3_context_menu**(V3_API* create_context_menu)(void* self, v3_plugin_view** view,
                                                   const v3_param_id* param);
};
}

static constexpr const v3_tuid v3_context_menu_iid =
    V3_ID(0x2E93C863, 0x0C9C4588, 0x97DBECF5, 0xAD17817D);
static constexpr const v3_tuid v3_component_handler3_iid =
    V3_ID(0x69F11617, 0xD26B400D, 0xA4B6B964, 0x7B6EBBAB);
