#pragma once

#include "child_process.h"
#include "ppm_image.h"
#include "x_display.h"

#include <filesystem>
#include <optional>
#include <string>

namespace pagora::blackbox {

// Saves the window as PNG for people and as PPM for the test, in folder.
inline std::optional<PpmImage> window_screenshot(const XDisplay& display, const std::string& window_id,
                                                 const std::filesystem::path& folder, const std::string& name)
{
    const auto png = folder / (name + ".png");
    const auto ppm = folder / (name + ".ppm");
    display.run("import -window " + window_id + " " + shell_quote(png.string()));
    display.run("import -window " + window_id + " -depth 8 " + shell_quote(ppm.string()));
    return read_ppm(ppm.string());
}

} // namespace pagora::blackbox
