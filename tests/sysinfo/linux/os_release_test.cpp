#include "sysinfo/linux/os_release.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace {

using hp::sysinfo::linux_host::KernelIdentity;
using hp::sysinfo::linux_host::makeSysInfo;
using hp::sysinfo::linux_host::OsRelease;
using hp::sysinfo::linux_host::parseOsRelease;
using hp::sysinfo::linux_host::readOsRelease;
namespace fs = std::filesystem;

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
        {"a character split by the cut is left out", "PRETTY_NAME=" + std::string(254, 'c') + "\xc3\xa9\n",
         std::string(254, 'c')},
        {"a character ending at the cut is kept", "PRETTY_NAME=" + std::string(253, 'c') + "\xc3\xa9x\n",
         std::string(253, 'c') + "\xc3\xa9"},
        {"a four-byte character split after three bytes", "PRETTY_NAME=" + std::string(252, 'd') + "\xf0\x9f\x98\x80\n",
         std::string(252, 'd')},
        {"bytes that are not UTF-8 are cut where they stand",
         "PRETTY_NAME=" + std::string(251, 'e') + std::string(6, '\x80') + "\n", std::string(251, 'e') + std::string(4, '\x80')},
    };
    for (const auto& c : cases) {
        const sigar_sys_info_t info =
            makeSysInfo(KernelIdentity{"Linux", "6.1", "x86_64"}, parseOsRelease(c.fileText));
        EXPECT_EQ(info.description[sizeof info.description - 1], '\0') << c.what;
        EXPECT_EQ(std::string(info.description), c.description) << c.what;
    }
}

}  // namespace

namespace {

// Public: the cases' makers take the fixture.
class ReadOsReleaseTest : public testing::Test {
public:
    void SetUp() override {
        char pattern[] = "/tmp/hp_os_release_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string write(const std::string& name, const std::string& text) const {
        const std::string path = (dir_ / name).string();
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    fs::path dir_;
};

// The first path is something other than a readable os-release file: it is
// passed over at once, without waiting, and the second one is read.
TEST_F(ReadOsReleaseTest, WhatIsNoRegularFileOfSaneSizeIsPassedOver) {
    const std::size_t maxBytes = hp::sysinfo::linux_host::kMaxOsReleaseBytes;
    const std::string filler = "# " + std::string(maxBytes, '-') + "\n";
    const struct {
        const char* what;
        std::function<std::string(ReadOsReleaseTest&)> make;  // gives the first path
        std::string firstId;  // "" when the second file is read
    } cases[] = {
        {"missing", [](ReadOsReleaseTest& t) { return (t.dir_ / "absent").string(); }, ""},
        {"FIFO without a writer",
         [](ReadOsReleaseTest& t) {
             const std::string path = (t.dir_ / "fifo").string();
             EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
             return path;
         },
         ""},
        {"one byte over the bound",
         [&](ReadOsReleaseTest& t) { return t.write("big", "ID=big\n" + filler.substr(0, maxBytes - 6)); }, ""},
        {"exactly the bound",
         [&](ReadOsReleaseTest& t) { return t.write("max", "ID=max\n" + filler.substr(0, maxBytes - 7)); },
         "max"},
        {"link to a regular file",
         [](ReadOsReleaseTest& t) {
             fs::create_symlink(t.write("target", "ID=linked\n"), t.dir_ / "link");
             return (t.dir_ / "link").string();
         },
         "linked"},
    };
    const std::string second = write("second", "ID=second\n");
    for (const auto& c : cases) {
        const std::string first = c.make(*this);
        std::string buffer;
        const auto release = readOsRelease({first.c_str(), second.c_str()}, buffer);
        const std::string expected = c.firstId.empty() ? "second" : c.firstId;
        ASSERT_EQ(release.count("ID"), 1u) << c.what;
        EXPECT_EQ(release.at("ID"), expected) << c.what;
    }
}

TEST_F(ReadOsReleaseTest, NoReadableFileGivesNothing) {
    std::string buffer;
    EXPECT_TRUE(readOsRelease({(dir_ / "absent").c_str(), dir_.c_str()}, buffer).empty());
}

}  // namespace
