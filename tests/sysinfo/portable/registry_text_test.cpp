#include "sysinfo/registry_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using hp::sysinfo::registryText;
using hp::sysinfo::trimProcessorName;

struct BufferCase {
    const char* what;
    std::string buffer;  // the value's bytes, as many as the query reported
    std::string text;
};

TEST(RegistryText, EndsAtTheFirstNulOrAtTheReportedLength) {
    const BufferCase cases[] = {
        {"terminated", std::string("GenuineIntel\0", 13), "GenuineIntel"},
        {"without terminator", "AuthenticAMD", "AuthenticAMD"},
        {"doubly terminated", std::string("abc\0\0", 5), "abc"},
        {"bytes after the terminator", std::string("abc\0junk", 8), "abc"},
        {"empty value", "", ""},
        {"only a terminator", std::string("\0", 1), ""},
    };
    for (const BufferCase& c : cases) {
        EXPECT_EQ(registryText(c.buffer.data(), c.buffer.size()), c.text) << c.what;
    }
    EXPECT_EQ(registryText(nullptr, 4), "");
}

TEST(TrimProcessorName, DropsPaddingAtBothEndsOnly) {
    const std::pair<std::string, std::string> cases[] = {
        {"       Intel(R) Xeon(R) CPU E5-2670 0 @ 2.60GHz", "Intel(R) Xeon(R) CPU E5-2670 0 @ 2.60GHz"},
        {"AMD Ryzen 7 5800X 8-Core Processor             ", "AMD Ryzen 7 5800X 8-Core Processor"},
        {"\t Intel(R) Core(TM)  i7 \t", "Intel(R) Core(TM)  i7"},
        {"   ", ""},
        {"", ""},
    };
    for (const auto& [name, trimmed] : cases) {
        EXPECT_EQ(trimProcessorName(name), trimmed) << "[" << name << "]";
    }
}

}  // namespace
