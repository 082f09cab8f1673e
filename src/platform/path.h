// Platform path conventions and the directory part of a path.
#pragma once

#include <string>

namespace platform {

// The character that ends a directory in the executable's path.
extern const char kPathSeparator;
// The executable's file name as the service command line names it.
extern const char* const kServiceExecutableName;

// The text up to and including the last separator; a path without one comes
// back whole, and a null or empty path gives "".
std::string cutAfterLastSeparator(const char* path, char separator);

}  // namespace platform
