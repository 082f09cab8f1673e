#include "sysinfo/registry_text.h"

#include <cstring>

namespace hp::sysinfo {

std::string registryText(const char* data, std::size_t bytes) {
    if (data == nullptr) {
        return {};
    }
    const void* terminator = std::memchr(data, '\0', bytes);
    const std::size_t length =
        terminator == nullptr ? bytes : static_cast<std::size_t>(static_cast<const char*>(terminator) - data);
    return std::string(data, length);
}

std::string trimProcessorName(std::string_view name) {
    const auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
    while (!name.empty() && isBlank(name.front())) {
        name.remove_prefix(1);
    }
    while (!name.empty() && isBlank(name.back())) {
        name.remove_suffix(1);
    }
    return std::string(name);
}

}  // namespace hp::sysinfo
