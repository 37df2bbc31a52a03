#pragma once

// The VST3 editor view: the editor window inside the host's "X11EmbedWindowID"
// or "HWND" parent, resizable (the corner asks the host through the plug-in
// frame), with frames and input from the host's run loop on Linux.

#include <cstdint>
#include <memory>

#include "ostrel/instance/editor_session.h"

#include "tarnwick/vst3/com.h"
#include "tarnwick/vst3/run_loop.h"

namespace ostrel::vst3 {

class Vst3Plugin;

class View {
  public:
    /// A view of `plugin`'s editor (refcount one; it holds a reference to the plug-in).
    static View* create(Vst3Plugin& plugin);

    v3_plugin_view** as_interface() {
        return reinterpret_cast<v3_plugin_view**>(view_.as_interface());
    }
    /// The plug-in terminates before the host released the view: close the window.
    void detach_from_plugin();

  private:
    explicit View(Vst3Plugin& plugin);
    ~View();

    using ViewInterface = tarnwick::vst3::Interface<View, v3_plugin_view_cpp>;
    using ScaleInterface = tarnwick::vst3::Interface<View, v3_plugin_view_content_scale_cpp>;
    static const v3_plugin_view_cpp VIEW;
    static const v3_plugin_view_content_scale_cpp SCALE;
    template <class InterfaceType>
    friend struct tarnwick::vst3::UnknownFunctions;

    v3_result query(const v3_tuid iid, void** obj);
    std::uint32_t add_ref() { return refs_.add(); }
    std::uint32_t release();

    v3_result attached(void* parent, const char* type);
    v3_result removed();
    v3_result size(v3_view_rect* rect) const;
    v3_result on_size(const v3_view_rect* rect);
    v3_result constrain(v3_view_rect* rect) const;
    v3_result set_scale(float factor);
    /// Asks the host's plug-in frame for a size; true when granted.
    bool ask_host_resize(tarnwick::ui::WindowSize pixels);

    ViewInterface view_{&VIEW, this};
    ScaleInterface scale_{&SCALE, this};
    tarnwick::vst3::RefCount refs_;
    Vst3Plugin* plugin_;
    void* frame_ = nullptr;  ///< the host's plug-in frame (not referenced, as hosts expect)
    std::unique_ptr<tarnwick::vst3::RunLoopClient> run_loop_;
    /// This view opened the editor window: only it may close it.
    bool owns_window_ = false;
    /// The host has told a scale factor: the system's is not followed.
    bool host_scaled_ = false;
};

}  // namespace ostrel::vst3
