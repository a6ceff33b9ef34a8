/*
 * Parses the render command's "WxH" sizes and NAME=VALUE settings into numbers, returning nullopt
 * for any malformed text, and measures the case-insensitive edit distance between two names.
 */
#include "host/cli/RenderOptions.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <numeric>
#include <vector>

namespace fxcli {

std::optional<std::pair<int, int>> parse_size(const std::string& text) {
  // The first 'x' splits the text, so "12x34x5" leaves "34x5" for the height, which then fails the
  // end check.
  const size_t x = text.find('x');
  if (x == std::string::npos) return std::nullopt;
  int width = 0, height = 0;
  const char* end = text.data() + text.size();
  const auto w = std::from_chars(text.data(), text.data() + x, width);
  const auto h = std::from_chars(text.data() + x + 1, end, height);
  // Requiring each parse to stop exactly at the 'x' and at the end rejects trailing text, and
  // from_chars rejects a leading '+' or space; "0x5" still fails on width < 1.
  if (w.ec != std::errc() || w.ptr != text.data() + x || h.ec != std::errc() || h.ptr != end ||
      width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) {
    return std::nullopt;
  }
  return std::pair{width, height};
}

std::optional<std::pair<std::string, double>> parse_setting(const std::string& text) {
  // Splitting at the last '=' lets a name hold '=': "a=b=3" gives {"a=b", 3}, while "=3" has no
  // name.
  const size_t eq = text.rfind('=');
  if (eq == std::string::npos || eq == 0) return std::nullopt;
  const std::string value_text = text.substr(eq + 1);
  size_t used = 0;
  double value = 0;
  try {
    // stod throws on text with no number or out of range, and "inf" or "nan" parse but fail
    // isfinite; "1.5x" uses 3 of 4 characters and is refused.
    value = std::stod(value_text, &used);
  } catch (...) {
    return std::nullopt;
  }
  if (used != value_text.size() || !std::isfinite(value)) return std::nullopt;
  return std::pair{text.substr(0, eq), value};
}

size_t edit_distance(std::string_view a, std::string_view b) {
  const auto same = [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  };
  // One row of the table at a time: row[j] is the distance from the first
  // i letters of a to the first j of b.
  std::vector<size_t> row(b.size() + 1);
  std::iota(row.begin(), row.end(), size_t{0});
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t above = row[j];
      // Deletion, insertion or change, whichever is cheapest: "Gain" to "gan" costs 1.
      row[j] =
          std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same(a[i - 1], b[j - 1]) ? 0 : 1)});
      // The old row[j] becomes the diagonal for column j + 1.
      diagonal = above;
    }
  }
  return row[b.size()];
}

}  // namespace fxcli
