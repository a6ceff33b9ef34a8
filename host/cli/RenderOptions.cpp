#include "RenderOptions.h"

#include <charconv>
#include <cmath>

namespace fxcli {

std::optional<std::pair<int, int>> parse_size(const std::string& text) {
  const size_t x = text.find('x');
  if (x == std::string::npos) return std::nullopt;
  int width = 0, height = 0;
  const char* end = text.data() + text.size();
  const auto w = std::from_chars(text.data(), text.data() + x, width);
  const auto h = std::from_chars(text.data() + x + 1, end, height);
  if (w.ec != std::errc() || w.ptr != text.data() + x || h.ec != std::errc() || h.ptr != end ||
      width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) {
    return std::nullopt;
  }
  return std::pair{width, height};
}

std::optional<std::pair<std::string, double>> parse_setting(const std::string& text) {
  const size_t eq = text.rfind('=');
  if (eq == std::string::npos || eq == 0) return std::nullopt;
  const std::string value_text = text.substr(eq + 1);
  size_t used = 0;
  double value = 0;
  try {
    value = std::stod(value_text, &used);
  } catch (...) {
    return std::nullopt;
  }
  if (used != value_text.size() || !std::isfinite(value)) return std::nullopt;
  return std::pair{text.substr(0, eq), value};
}

}  // namespace fxcli
