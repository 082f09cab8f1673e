#include "platform/module_path.h"

#include <unistd.h>

namespace platform {

// The kernel's link to the executable resolves symlinks, so the directory is
// that of the real file; a replaced binary reads "<path> (deleted)", which
// leaves its directory part intact.
std::string executablePath() {
  return readWholePath<char>([](char* buffer, std::size_t size) -> std::size_t {
    const ssize_t length = readlink("/proc/self/exe", buffer, size);
    return length < 0 ? 0 : static_cast<std::size_t>(length);
  });
}

}  // namespace platform
