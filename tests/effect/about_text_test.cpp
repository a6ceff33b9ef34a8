/*
 * Checks the about text built from AboutText.h's format and values. Its length must equal
 * kAboutTextLength and fit the host's return message with its terminating zero. It must open with
 * the name and version line, followed by a description of newline-ended lines.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "effect/AboutText.h"

namespace {

std::string FormattedAbout() {
  char buffer[1024];
  const int length = std::snprintf(buffer, sizeof(buffer), kAboutFormat, kDisplayName,
                                   kMajorVersion, kMinorVersion, kAboutDescription);
  return std::string(buffer, static_cast<std::size_t>(length));
}

TEST(AboutTextTest, FitsTheReturnMessageWithItsZero) {
  const std::string text = FormattedAbout();
  EXPECT_EQ(text.size(), kAboutTextLength);
  EXPECT_LE(text.size() + 1, static_cast<std::size_t>(FX_MAX_RETURN_MSG));
}

TEST(AboutTextTest, NameVersionThenDescriptionLines) {
  const std::string text = FormattedAbout();
  const std::string head = "Rurozera Snoozle, v1.0\rMischief Managed.\n";
  EXPECT_EQ(text.substr(0, head.size()), head);
  // The description starts after the first carriage return, which ends the name-and-version line.
  const std::string description = text.substr(text.find('\r') + 1);
  EXPECT_EQ(description.find('\r'), std::string::npos);
  EXPECT_EQ(description.back(), '\n');
  EXPECT_GE(std::count(description.begin(), description.end(), '\n'), 2);
}

}  // namespace
