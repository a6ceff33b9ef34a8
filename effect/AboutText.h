// The About message: the display name, the version and a description.
#pragma once

#include <cstddef>

#include "sdk/FX_Interface.h"

inline constexpr char kAboutFormat[] = "%s, v%d.%d\r%s";
inline constexpr char kDisplayName[] = "Rurozera Snoozle";
inline constexpr int kMajorVersion = 1;
inline constexpr int kMinorVersion = 0;
inline constexpr char kAboutDescription[] =
    "Mischief Managed.\n"
    "Copies its input unchanged while keeping the\n"
    "processor, the memory and the graphics processor busy.\n"
    "For testing hosts under load.\n";

// Length of the formatted text without its zero: the format less its four
// conversions, the name, one digit per version number and the description.
inline constexpr std::size_t kAboutTextLength = (sizeof(kAboutFormat) - 1) - 8 +
                                                (sizeof(kDisplayName) - 1) + 1 + 1 +
                                                (sizeof(kAboutDescription) - 1);

static_assert(kMajorVersion >= 0 && kMajorVersion < 10 && kMinorVersion >= 0 && kMinorVersion < 10,
              "the length below counts one digit per version number");
static_assert(kAboutTextLength + 1 <= FX_MAX_RETURN_MSG,
              "the About text must fit the return message");
