#include "ostrel/ui/editor_state.h"

#include <limits>

namespace ostrel::ui {

MeterSnapshot initial_snapshot() {
    MeterSnapshot s{};
    s.in_peak_db = -120.0f;
    s.out_peak_db = -120.0f;
    s.sub_peak_db = -120.0f;
    s.top_clip_db = 0.0f;
    s.safety_clip_db = 0.0f;
    s.low_end_change_db = std::numeric_limits<float>::quiet_NaN();
    s.plain_low_end_change_db = std::numeric_limits<float>::quiet_NaN();
    s.ceiling_db = PARAMS[CEILING].default_value;
    s.latency_samples = LATENCY_SAMPLES;
    s.sample_rate = 48000.0f;
    return s;
}

void apply_gesture_rule(const ControlValues& before, const ControlValues& after, bool held,
                        std::array<bool, PARAM_COUNT>& open, ParamEditSink& sink) {
    for (std::size_t i = 0; i < PARAM_COUNT; ++i) {
        // != is true for a NaN on either side, as the rule wants.
        const bool changed = after[i] != before[i];
        if (PARAMS[i].stepped()) {
            // A switch is clicked, never dragged: one complete gesture.
            if (changed) {
                sink.begin_gesture(i);
                sink.set_value(i, after[i]);
                sink.end_gesture(i);
            }
            continue;
        }
        if (held && changed) {
            if (!open[i]) {
                open[i] = true;
                sink.begin_gesture(i);
            }
            sink.set_value(i, after[i]);
        } else if (!held && changed) {
            if (!open[i]) sink.begin_gesture(i);
            sink.set_value(i, after[i]);
            sink.end_gesture(i);
            open[i] = false;
        } else if (!held && open[i]) {
            sink.end_gesture(i);
            open[i] = false;
        }
    }
}

}  // namespace ostrel::ui
