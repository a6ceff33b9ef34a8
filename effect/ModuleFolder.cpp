#include "effect/ModuleFolder.h"

#include <vector>

#include "platform/Win32Platform.h"

std::string WideToAnsiString(const char16_t* text) {
  const int size = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 0) {
    return std::string();
  }
  std::vector<char> buffer(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_ACP, 0, text, -1, buffer.data(), size, nullptr, nullptr);
  return std::string(buffer.data());
}

std::string ModuleFolderPath(FX_InData* in_data) {
  // One unit more than the host writes, so the text always ends. A host
  // that refuses the item (or has no callback) leaves it empty.
  std::vector<char16_t> path(FX_MAX_PATH + 1, u'\0');
  if (in_data->utils != nullptr && in_data->utils->get_platform_data != nullptr) {
    in_data->utils->get_platform_data(in_data->effect_ref, FX_PlatData_EXE_FILE_PATH_W,
                                      path.data());
  }
  path.back() = u'\0';
  std::string folder = WideToAnsiString(path.data());
  const auto separator = folder.find_last_of("/\\");
  if (separator == std::string::npos) {
    return folder + '\\';
  }
  folder.resize(separator + 1);
  return folder;
}
