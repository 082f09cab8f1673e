#include "sysinfo/linux/os_release.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using hp::sysinfo::linux_host::KernelIdentity;
using hp::sysinfo::linux_host::makeSysInfo;
using hp::sysinfo::linux_host::OsRelease;
using hp::sysinfo::linux_host::parseOsRelease;

struct ReleaseCase {
    const char* what;
    std::string text;
    OsRelease expected;
};

TEST(ParseOsRelease, ShellLikeAssignments) {
    const ReleaseCase cases[] = {
        {"unquoted", "ID=debian\nVERSION_ID=12\n", {{"ID", "debian"}, {"VERSION_ID", "12"}}},
        {"double quotes", "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n",
         {{"PRETTY_NAME", "Debian GNU/Linux 12 (bookworm)"}}},
        {"single quotes keep backslashes", "NAME='a\\\"b'\n", {{"NAME", "a\\\"b"}}},
        {"escapes in double quotes", "NAME=\"say \\\"hi\\\" \\$HOME \\\\ \\n\"\n",
         {{"NAME", "say \"hi\" $HOME \\ \\n"}}},
        {"escapes unquoted", "NAME=a\\ b\\\"c\n", {{"NAME", "a b\"c"}}},
        {"joined pieces", "NAME=\"Arch\"' 'Linux\n", {{"NAME", "Arch Linux"}}},
        {"comments and blank lines", "# NAME=hidden\n\n   # also hidden\nID=x\n", {{"ID", "x"}}},
        {"trailing comment after a blank", "ID=x # note\n", {{"ID", "x"}}},
        {"unterminated quote skips the line", "NAME=\"broken\nID=ok\n", {{"ID", "ok"}}},
        {"not a key", "1ID=x\nA-B=y\n=z\nno equals sign\n", {}},
        {"empty value", "VARIANT=\n", {{"VARIANT", ""}}},
        {"later assignment wins", "ID=a\nID=b\n", {{"ID", "b"}}},
        {"no final newline", "ID=a", {{"ID", "a"}}},
        {"missing file", "", {}},
    };
    for (const ReleaseCase& c : cases) {
        EXPECT_EQ(parseOsRelease(c.text), c.expected) << c.what;
    }
}

TEST(MakeSysInfo, KernelFactsAndReleaseFieldsLandInTheirFields) {
    const OsRelease release = {{"NAME", "Debian GNU/Linux"},
                               {"VERSION_ID", "12"},
                               {"PRETTY_NAME", "Debian GNU/Linux 12 (bookworm)"},
                               {"VERSION_CODENAME", "bookworm"}};
    const sigar_sys_info_t info =
        makeSysInfo(KernelIdentity{"Linux", "6.1.0-18-amd64", "x86_64"}, release);
    EXPECT_STREQ(info.name, "Linux");
    EXPECT_STREQ(info.version, "6.1.0-18-amd64");
    EXPECT_STREQ(info.arch, "x86_64");
    EXPECT_STREQ(info.machine, "x86_64");
    EXPECT_STREQ(info.description, "Debian GNU/Linux 12 (bookworm)");
    EXPECT_STREQ(info.vendor, "Debian GNU/Linux");
    EXPECT_STREQ(info.vendor_version, "12");
    EXPECT_STREQ(info.vendor_name, "Debian GNU/Linux");
    EXPECT_STREQ(info.vendor_code_name, "bookworm");
    EXPECT_STREQ(info.patch_level, "");

    const sigar_sys_info_t bare = makeSysInfo(KernelIdentity{"Linux", "6.1", "aarch64"}, {});
    EXPECT_STREQ(bare.description, "");
    EXPECT_STREQ(bare.vendor, "");

    const sigar_sys_info_t longName =
        makeSysInfo(KernelIdentity{"Linux", "6.1", "x86_64"}, {{"PRETTY_NAME", std::string(400, 'p')}});
    EXPECT_EQ(std::string(longName.description), std::string(255, 'p'));
}

}  // namespace

namespace {

// Whatever an os-release file holds, each published field is a bounded text
// that ends inside its 256 bytes.
TEST(MakeSysInfo, AwkwardReleaseValuesGiveBoundedTexts) {
    const std::string nonUtf8 = "Caf\xe9 \xff\xfe OS";
    const struct {
        const char* what;
        std::string fileText;
        std::string description;  // PRETTY_NAME as published
    } cases[] = {
        {"255 characters stay whole", "PRETTY_NAME=" + std::string(255, 'a') + "\n", std::string(255, 'a')},
        {"256 characters lose the last", "PRETTY_NAME=" + std::string(256, 'b') + "\n", std::string(255, 'b')},
        {"quoted, with blanks, quotes and escapes", "PRETTY_NAME=\"  My \\\"OS\\\" \\\\ 1 '2' \"\n",
         "  My \"OS\" \\ 1 '2' "},
        {"bytes that are not UTF-8 pass unchanged", "PRETTY_NAME=\"" + nonUtf8 + "\"\n", nonUtf8},
        {"a NUL byte ends the text", std::string("PRETTY_NAME=\"abc\0def\"\n", 22), "abc"},
        {"lines without '=' are passed over", "PRETTY_NAME\nnonsense\nPRETTY_NAME=ok\n", "ok"},
        {"nothing to read", "", ""},
    };
    for (const auto& c : cases) {
        const sigar_sys_info_t info =
            makeSysInfo(KernelIdentity{"Linux", "6.1", "x86_64"}, parseOsRelease(c.fileText));
        EXPECT_EQ(info.description[sizeof info.description - 1], '\0') << c.what;
        EXPECT_EQ(std::string(info.description), c.description) << c.what;
    }
}

}  // namespace
