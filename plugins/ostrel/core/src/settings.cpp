#include "ostrel/core/settings.h"

#include <cmath>

namespace ostrel {
namespace {

bool within(float value, SettingRange range) {
    return value >= range.min && value <= range.max;
}

}  // namespace

Status validate(const Settings& s) {
    const float fields[] = {s.drive_db, s.ceiling_db, s.split_hz, s.hold_ms, s.soft_percent};
    for (float f : fields) {
        if (!std::isfinite(f)) return Status::failure(errors::NON_FINITE_SETTING);
    }
    const SettingRange ranges[] = {DRIVE_DB_RANGE, CEILING_DB_RANGE, SPLIT_HZ_RANGE, HOLD_MS_RANGE,
                                   SOFT_PERCENT_RANGE};
    for (int i = 0; i < 5; ++i) {
        if (!within(fields[i], ranges[i])) return Status::failure(errors::SETTING_OUT_OF_RANGE);
    }
    return Status::success();
}

}  // namespace ostrel
