// The render command's value parsing.
#include <gtest/gtest.h>

#include "host/cli/RenderOptions.h"

TEST(RenderOptions, Sizes) {
  // A size is two positive integers joined by a single 'x' and nothing else. Zero, negative,
  // spaced, repeated, non-numeric or too large parts are refused.
  EXPECT_EQ(fxcli::parse_size("1280x720"), (std::pair{1280, 720}));
  EXPECT_EQ(fxcli::parse_size("1x1"), (std::pair{1, 1}));
  for (const char* bad :
       {"", "x", "64", "64x", "x36", "0x36", "64x-1", "64x36x2", "64 x36", "99999x1", "ax3"}) {
    EXPECT_FALSE(fxcli::parse_size(bad)) << bad;
  }
}

TEST(RenderOptions, Settings) {
  EXPECT_EQ(fxcli::parse_setting("CPU Load=0"), (std::pair{std::string("CPU Load"), 0.0}));
  EXPECT_EQ(fxcli::parse_setting("Memory Usage (GB)=-0.7"),
            (std::pair{std::string("Memory Usage (GB)"), -0.7}));
  // The setting splits at its last '=', so "a=b=2" names "a=b". The name must not be empty, and
  // the value must be a finite number with nothing after it.
  EXPECT_EQ(fxcli::parse_setting("a=b=2"), (std::pair{std::string("a=b"), 2.0}));
  for (const char* bad :
       {"", "CPU Load", "=3", "CPU Load=", "CPU Load=1x", "CPU Load=nan", "CPU Load=inf"}) {
    EXPECT_FALSE(fxcli::parse_setting(bad)) << bad;
  }
}
