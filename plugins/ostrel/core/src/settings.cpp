#include "ostrel/core/settings.h"

#include <cmath>

namespace ostrel {

Status validate(const Settings& s) {
    for (const SettingField& f : SETTING_FIELDS) {
        if (!std::isfinite(s.*f.field)) return Status::failure(errors::NON_FINITE_SETTING);
    }
    for (const SettingField& f : SETTING_FIELDS) {
        const SettingRange range = range_of(f.param);
        if (!(s.*f.field >= range.min && s.*f.field <= range.max))
            return Status::failure(errors::SETTING_OUT_OF_RANGE);
    }
    return Status::success();
}

}  // namespace ostrel
