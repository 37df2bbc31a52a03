#include "ostrel/instance/host_readings.h"

#include <algorithm>
#include <cmath>

namespace ostrel {

HostReadings host_readings_of(const MeterSnapshot& s) {
    HostReadings r;
    r.top_clip_db = s.top_clip_db;
    r.low_end_known = std::isfinite(s.low_end_change_db);
    r.low_end_change_db = r.low_end_known ? s.low_end_change_db : 0.0f;
    r.sub_peak_db = s.sub_peak_db;
    r.room_db = std::max(s.ceiling_db - s.sub_peak_db, 0.0f);
    r.in_peak_db = s.in_peak_db;
    r.out_peak_db = s.out_peak_db;
    return r;
}

bool StripHistory::push(const StripReading& latest) {
    const bool same = std::all_of(entries.begin(), entries.end(),
                                  [&](const StripReading& e) { return e == latest; });
    std::move(entries.begin() + 1, entries.end(), entries.begin());
    entries[LENGTH - 1] = latest;
    return !same;
}

}  // namespace ostrel
