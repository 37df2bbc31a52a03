// ostrel-editor-layout: where the editor's named controls lie, for scripts
// that click or drag them (ostrel-host gui --drag X,Y,DY).
//   ostrel-editor-layout [WIDTH HEIGHT]   every control: NAME X0 Y0 X1 Y1 (points)
//   ostrel-editor-layout --centre NAME    its centre as X,Y (whole points)

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ostrel/ui/editor_layout.h"

int main(int argc, char** argv) {
    using ostrel::ui::editor_layout;
    if (argc == 3 && std::string(argv[1]) == "--centre") {
        const auto layout = editor_layout();
        const auto found = layout.find(argv[2]);
        if (found == layout.end()) {
            std::fprintf(stderr, "ostrel-editor-layout: no control named \"%s\"\n", argv[2]);
            return 1;
        }
        std::printf("%ld,%ld\n", std::lround(found->second.centre_x()),
                    std::lround(found->second.centre_y()));
        return 0;
    }
    tarnwick::ui::WindowSize size = ostrel::ui::EDITOR_SIZE;
    if (argc == 3) {
        size = {static_cast<std::uint32_t>(std::strtoul(argv[1], nullptr, 10)),
                static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 10))};
    } else if (argc != 1) {
        std::fprintf(stderr, "usage: ostrel-editor-layout [WIDTH HEIGHT] | --centre NAME\n");
        return 2;
    }
    for (const auto& [name, r] : editor_layout(size))
        std::printf("%s\t%g\t%g\t%g\t%g\n", name.c_str(), static_cast<double>(r.x0),
                    static_cast<double>(r.y0), static_cast<double>(r.x1),
                    static_cast<double>(r.y1));
    return 0;
}
