// README's table of the factory presets shows each preset's name and values
// as the preset table holds them (the measured columns come from the demo).

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ostrel/core/param_values.h"
#include "ostrel/presets/factory_presets.h"

namespace ostrel {
namespace {

/// The cells of a Markdown table row, trimmed.
std::vector<std::string> cells(const std::string& row) {
    std::vector<std::string> out;
    std::stringstream in(row);
    std::string cell;
    std::getline(in, cell, '|');  // before the first bar
    while (std::getline(in, cell, '|')) {
        const auto first = cell.find_first_not_of(' ');
        const auto last = cell.find_last_not_of(' ');
        out.push_back(first == std::string::npos ? "" : cell.substr(first, last - first + 1));
    }
    return out;
}

TEST(FactoryPresets, ReadmesTableShowsThePresetTable) {
    std::ifstream readme(OSTREL_README);
    ASSERT_TRUE(readme) << OSTREL_README;
    // The table's header names the five knobs in host order.
    const std::string header = "| Preset | Drive | Ceiling | Split | Hold | Soft |";
    std::string line;
    while (std::getline(readme, line) && line.rfind(header, 0) != 0) {
    }
    ASSERT_EQ(line.rfind(header, 0), 0u) << "no preset table in README.md";
    std::getline(readme, line);  // |---|---|...
    std::vector<std::vector<std::string>> rows;
    while (std::getline(readme, line) && line.rfind("| ", 0) == 0)
        rows.push_back(cells(line));
    ASSERT_EQ(rows.size(), FACTORY_PRESETS.size());
    for (std::size_t p = 0; p < FACTORY_PRESETS.size(); ++p) {
        const FactoryPreset& preset = FACTORY_PRESETS[p];
        ASSERT_GE(rows[p].size(), 6u) << preset.name;
        EXPECT_EQ(rows[p][0], preset.name);
        for (std::size_t i = DRIVE; i <= SOFT; ++i) {
            const ParamInfo& info = PARAMS[i];
            EXPECT_EQ(rows[p][1 + i], value_text(info, to_normalized(info, preset.values()[i])))
                << preset.name << ", " << info.name;
        }
    }
}

}  // namespace
}  // namespace ostrel
