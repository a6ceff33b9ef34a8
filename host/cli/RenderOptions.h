// Parsing the render command's values: sizes and NAME=VALUE settings.
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace fxcli {

// "1280x720" -> {1280, 720}; nullopt for anything else or a side below 1.
std::optional<std::pair<int, int>> parse_size(const std::string& text);

// "CPU Load=0" -> {"CPU Load", 0.0}; nullopt when there is no '=' or the
// value is not a whole number.
std::optional<std::pair<std::string, double>> parse_setting(const std::string& text);

}  // namespace fxcli
