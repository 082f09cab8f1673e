/*
 * Windows values of the path constants: a backslash separator and the file name of the service
 * executable.
 */
#include "platform/path.h"

namespace platform {

const char kPathSeparator = '\\';
const char* const kServiceExecutableName = "hostprobe.exe";

}  // namespace platform
