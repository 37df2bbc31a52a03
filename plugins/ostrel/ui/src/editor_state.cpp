#include "ostrel/ui/editor_state.h"

#include <limits>

namespace ostrel::ui {

float& ControlValues::float_field(std::size_t index) {
    float* fields[FLOAT_CONTROL_COUNT] = {&drive, &ceiling, &split, &hold, &soft};
    return *fields[index];
}

float ControlValues::float_field(std::size_t index) const {
    return const_cast<ControlValues*>(this)->float_field(index);
}

MeterSnapshot initial_snapshot() {
    MeterSnapshot s{};
    s.in_peak_db = -120.0f;
    s.out_peak_db = -120.0f;
    s.sub_peak_db = -120.0f;
    s.top_clip_db = 0.0f;
    s.safety_clip_db = 0.0f;
    s.low_end_change_db = std::numeric_limits<float>::quiet_NaN();
    s.plain_low_end_change_db = std::numeric_limits<float>::quiet_NaN();
    s.ceiling_db = -0.3f;
    s.latency_samples = LATENCY_SAMPLES;
    s.sample_rate = 48000.0f;
    return s;
}

void apply_gesture_rule(const ControlValues& before, const ControlValues& after, bool held,
                        std::array<bool, FLOAT_CONTROL_COUNT>& open, ParamEditSink& sink) {
    for (std::size_t i = 0; i < FLOAT_CONTROL_COUNT; ++i) {
        // != is true for a NaN on either side, as the rule wants.
        const bool changed = after.float_field(i) != before.float_field(i);
        if (held && changed) {
            if (!open[i]) {
                open[i] = true;
                sink.begin_gesture(i);
            }
            sink.set_value(i, after.float_field(i));
        } else if (!held && changed) {
            if (!open[i]) sink.begin_gesture(i);
            sink.set_value(i, after.float_field(i));
            sink.end_gesture(i);
            open[i] = false;
        } else if (!held && open[i]) {
            sink.end_gesture(i);
            open[i] = false;
        }
    }
    if (after.bypass != before.bypass) {
        sink.begin_gesture(BYPASS_CONTROL);
        sink.set_value(BYPASS_CONTROL, after.bypass ? 1.0f : 0.0f);
        sink.end_gesture(BYPASS_CONTROL);
    }
}

}  // namespace ostrel::ui
