#include "sysinfo/linux/proc_files.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using hp::sysinfo::linux_host::parseProcStat;
using hp::sysinfo::linux_host::ProcStat;
using hp::sysinfo::linux_host::parseProcStatm;
using hp::sysinfo::linux_host::reportedState;
using hp::sysinfo::linux_host::splitCommandLine;

std::string statLine(const std::string& name, char state) {
    // Fields 14, 15 and 22 are 11, 12 and 19; field 17 (cutime) is negative-capable.
    return "4242 (" + name + ") " + std::string(1, state) +
           " 1 4242 4242 0 -1 4194560 100 0 0 0 11 12 -3 0 20 0 1 0 19 1000 200 "
           "18446744073709551615 1 1 0 0 0 0 0 0 0 0 0 0 17 3 0 0 0 0 0\n";
}

struct StatCase {
    const char* what;
    std::string text;
    bool parses;
    std::string name;
    char state;
};

TEST(ParseProcStat, NameRunsToTheLastParenthesisAndFieldsFollowIt) {
    const StatCase cases[] = {
        {"plain", statLine("bash", 'S'), true, "bash", 'S'},
        {"blank and parentheses", statLine("x) (y z", 'R'), true, "x) (y z", 'R'},
        {"newline and UTF-8", statLine("a\nb\xc3\xa9", 'T'), true, "a\nb\xc3\xa9", 'T'},
        {"ends in a parenthesis", statLine("odd)", 'Z'), true, "odd)", 'Z'},
        {"empty name", statLine("", 'I'), true, "", 'I'},
        {"kworker", statLine("kworker/0:0-cgroup_pidlist_destroy", 'I'), true,
         "kworker/0:0-cgroup_pidlist_destroy", 'I'},
        {"no closing parenthesis", "4242 (bash S 1 2 3", false, "", 0},
        {"nothing after the name", "4242 (bash)", false, "", 0},
        {"truncated before start time", "4242 (bash) S 1 4242 4242 0 -1 4194560 100 0 0 0 11 12",
         false, "", 0},
        {"empty", "", false, "", 0},
    };
    // One record for every case, as the backend reuses one from process to
    // process: nothing of an earlier name may be left in a later one.
    ProcStat stat;
    for (const StatCase& c : cases) {
        ASSERT_EQ(parseProcStat(c.text, stat), c.parses) << c.what;
        if (!c.parses) {
            continue;
        }
        EXPECT_EQ(stat.name, c.name) << c.what;
        EXPECT_EQ(stat.state, c.state) << c.what;
        EXPECT_EQ(stat.userTicks, 11u) << c.what;
        EXPECT_EQ(stat.systemTicks, 12u) << c.what;
        EXPECT_EQ(stat.startTicks, 19u) << c.what;
    }
}

TEST(ParseProcStatm, FirstTwoFieldsOrNothing) {
    const auto statm = parseProcStatm("2500 300 200 10 0 150 0\n");
    ASSERT_TRUE(statm.has_value());
    EXPECT_EQ(statm->sizePages, 2500u);
    EXPECT_EQ(statm->residentPages, 300u);
    EXPECT_EQ(parseProcStatm("0 0 0 0 0 0 0\n")->sizePages, 0u);
    EXPECT_FALSE(parseProcStatm("12").has_value());
    EXPECT_FALSE(parseProcStatm("").has_value());
}

struct CmdlineCase {
    std::string text;
    std::vector<std::string> arguments;
};

TEST(SplitCommandLine, KeepsEmptyArgumentsAndAnUnterminatedLastPiece) {
    using namespace std::string_literals;
    const CmdlineCase cases[] = {
        {""s, {}},
        {"prog\0"s, {"prog"}},
        {"prog\0\0x\0"s, {"prog", "", "x"}},
        {"prog\0a\tb\0c\nd\0"s, {"prog", "a\tb", "c\nd"}},
        {"\0"s, {""}},
        {"rewritten argv"s, {"rewritten argv"}},
        {"prog\0tail"s, {"prog", "tail"}},
    };
    for (const CmdlineCase& c : cases) {
        EXPECT_EQ(splitCommandLine(c.text), c.arguments);
    }
}

TEST(ReportedState, EveryLinuxLetterFallsIntoAPublishedClass) {
    const std::pair<char, char> cases[] = {
        {'R', 'R'}, {'W', 'R'}, {'S', 'S'}, {'D', 'S'}, {'K', 'S'}, {'T', 'T'}, {'t', 'T'},
        {'Z', 'Z'}, {'X', 'Z'}, {'x', 'Z'}, {'I', 'I'}, {'P', 'I'},
    };
    for (const auto& [kernel, published] : cases) {
        EXPECT_EQ(reportedState(kernel), published) << kernel;
    }
    EXPECT_EQ(reportedState('?'), '?') << "an unknown letter is left for the caller to report";
}

}  // namespace
