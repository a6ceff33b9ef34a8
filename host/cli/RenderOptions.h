// Parsing the render command's values: sizes and NAME=VALUE settings.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace fxcli {

// The limits of the render command's values.
inline constexpr int kMaxSide = 65535;
inline constexpr int kMaxFrames = 1000000;
inline constexpr int kMaxThreads = 64;

// "1280x720" -> {1280, 720}; nullopt for anything else or a side outside 1
// to kMaxSide.
std::optional<std::pair<int, int>> parse_size(const std::string& text);

// "CPU Load=0" -> {"CPU Load", 0.0}; nullopt when there is no '=', no name
// or the value is not a finite number.
std::optional<std::pair<std::string, double>> parse_setting(const std::string& text);

// The number of letters to insert, delete or change (case aside) to turn
// one name into the other: what makes a name near another in a message.
size_t edit_distance(std::string_view a, std::string_view b);

}  // namespace fxcli
