/*
 * Checks parseCpuInfo and mhzFromKiloHertz. parseCpuInfo turns cpuinfo text into one entry per
 * block that opens with a processor line. mhzFromKiloHertz reads a kilohertz maximum frequency.
 */
#include "sysinfo/linux/cpuinfo_parser.h"

#include <gtest/gtest.h>

namespace {

using hp::sysinfo::linux_host::mhzFromKiloHertz;
using hp::sysinfo::linux_host::parseCpuInfo;

constexpr const char* kTwoAmdProcessors =
    "processor\t: 0\n"
    "vendor_id\t: AuthenticAMD\n"
    "cpu family\t: 25\n"
    "model\t\t: 1\n"
    "model name\t: AMD EPYC 7B13 64-Core Processor\n"
    "cpu MHz\t\t: 2095.562\n"
    "flags\t\t: fpu vme de pse\n"
    "\n"
    "processor\t: 1\n"
    "vendor_id\t: AuthenticAMD\n"
    "model name\t: AMD EPYC 7B13 64-Core Processor\n"
    "cpu MHz\t\t: 2399.5\n"
    "\n";

constexpr const char* kArm64 =
    "processor\t: 0\n"
    "BogoMIPS\t: 50.00\n"
    "Features\t: fp asimd evtstrm\n"
    "CPU implementer\t: 0x41\n"
    "\n"
    "processor\t: 1\n"
    "BogoMIPS\t: 50.00\n"
    "\n"
    "Hardware\t: some board\n";

TEST(ParseCpuInfo, OneEntryPerProcessorBlock) {
    const auto amd = parseCpuInfo(kTwoAmdProcessors);
    ASSERT_EQ(amd.size(), 2u);
    EXPECT_EQ(amd[0].processor, "0");
    EXPECT_EQ(amd[0].vendor, "AuthenticAMD");
    EXPECT_EQ(amd[0].model, "AMD EPYC 7B13 64-Core Processor");
    // MHz is rounded to nearest: 2095.562 becomes 2096 and 2399.5 becomes 2400.
    EXPECT_EQ(amd[0].mhz, 2096);
    EXPECT_EQ(amd[1].processor, "1");
    EXPECT_EQ(amd[1].mhz, 2400);

    const auto arm = parseCpuInfo(kArm64);
    ASSERT_EQ(arm.size(), 2u);
    EXPECT_EQ(arm[1].vendor, "");
    EXPECT_EQ(arm[1].model, "");
    // A block without vendor, model or MHz lines leaves empty strings and 0. The trailing Hardware
    // block has no processor line, so it adds no entry.
    EXPECT_EQ(arm[1].mhz, 0);

    EXPECT_TRUE(parseCpuInfo("").empty());
    // Lines that come before any processor line produce no entry.
    EXPECT_TRUE(parseCpuInfo("vendor_id : orphan\n").empty());
}

TEST(MhzFromMaxFrequency, KiloHertzToMegaHertz) {
    EXPECT_EQ(mhzFromKiloHertz("3500000\n"), 3500);
    // Unlike the rounded cpuinfo MHz, this division truncates: 2095999 kHz gives 2095.
    EXPECT_EQ(mhzFromKiloHertz("2095999"), 2095);
    EXPECT_EQ(mhzFromKiloHertz(""), -1);
    EXPECT_EQ(mhzFromKiloHertz("<unknown>\n"), -1);
    // Empty text, non-numeric text and values beyond the integer range all give -1.
    EXPECT_EQ(mhzFromKiloHertz("99999999999999999999"), -1);
}

}  // namespace
