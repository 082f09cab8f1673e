#include "platform/path.h"

#include <cstring>

namespace platform {

std::string cutAfterLastSeparator(const char* path, char separator) {
  if (path == nullptr) return std::string();
  const char* last = std::strrchr(path, separator);
  if (last == nullptr) return std::string(path);
  return std::string(path, last + 1);
}

}  // namespace platform
