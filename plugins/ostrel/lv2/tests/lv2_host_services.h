#pragma once

// What a host offers every LV2 plug-in and UI in these tests: the URID map
// and a log that keeps each message with its type.

#include <lv2/log/log.h>
#include <lv2/urid/urid.h>

#include <cstdarg>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace ostrel::lv2::testing {

class UridMap {
  public:
    LV2_URID map(const char* uri) {
        const auto [it, added] = ids_.emplace(uri, static_cast<LV2_URID>(ids_.size() + 1));
        return it->second;
    }
    LV2_URID_Map* feature_data() { return &map_; }

  private:
    std::map<std::string, LV2_URID> ids_;
    LV2_URID_Map map_{this, [](LV2_URID_Map_Handle h, const char* uri) {
                          return static_cast<UridMap*>(h)->map(uri);
                      }};
};

/// The host's log: each message with its type, as the host shows it.
class HostLog {
  public:
    struct Line {
        LV2_URID type;
        std::string text;
    };
    std::vector<Line> lines;
    LV2_Log_Log* feature_data() { return &log_; }

  private:
    static int vprint(LV2_Log_Handle h, LV2_URID type, const char* fmt, va_list args) {
        char text[1024];
        const int n = std::vsnprintf(text, sizeof text, fmt, args);
        static_cast<HostLog*>(h)->lines.push_back({type, text});
        return n;
    }
    static int print(LV2_Log_Handle h, LV2_URID type, const char* fmt, ...) {
        va_list args;
        va_start(args, fmt);
        const int n = vprint(h, type, fmt, args);
        va_end(args);
        return n;
    }
    LV2_Log_Log log_{this, print, vprint};
};

}  // namespace ostrel::lv2::testing
