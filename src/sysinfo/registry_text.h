// Texts read from the registry.
#ifndef HOSTPROBE_SYSINFO_REGISTRY_TEXT_H
#define HOSTPROBE_SYSINFO_REGISTRY_TEXT_H

#include <cstddef>
#include <string>
#include <string_view>

namespace hp::sysinfo {

// The text of a string value's `bytes` bytes: up to its first NUL, or all of
// them when the writer stored it without a terminator.
std::string registryText(const char* data, std::size_t bytes);

// A processor name without the blanks some vendors pad it with at either end.
std::string trimProcessorName(std::string_view name);

}  // namespace hp::sysinfo

#endif
