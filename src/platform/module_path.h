// The full path of the running executable, read whole whatever its length.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>

namespace platform {

// The first buffer covers nearly every install; Windows' longest path has
// 32,767 units, so a path that does not fit into the last is no path.
constexpr std::size_t kFirstModulePathUnits = 260;
constexpr std::size_t kMaxModulePathUnits = 32768;

// The executable's path in UTF-8; empty when it cannot be read whole.
std::string executablePath();

// Asks fill(buffer, size) for the path with ever larger buffers until it fits.
// fill writes at most size units and returns how many it wrote: size itself
// when the path may have been cut, 0 on failure. A cut path would name a wrong
// folder, so it is read again or, beyond nMaxUnits, refused with "".
template <typename Char, typename Fill>
std::basic_string<Char> readWholePath(Fill fill, std::size_t nFirstUnits = kFirstModulePathUnits,
                                      std::size_t nMaxUnits = kMaxModulePathUnits) {
  for (std::size_t nUnits = nFirstUnits;; nUnits = std::min(nUnits * 2, nMaxUnits)) {
    std::basic_string<Char> buffer(nUnits, Char());
    const std::size_t nWritten = fill(buffer.data(), nUnits);
    if (nWritten == 0) return {};
    if (nWritten < nUnits) return buffer.substr(0, nWritten);
    if (nUnits >= nMaxUnits) return {};
  }
}

}  // namespace platform
