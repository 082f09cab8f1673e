#include "sysinfo/command_line_words.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using hp::sysinfo::splitCommandLineWords;
using Words = std::vector<std::string>;

struct SplitCase {
    const char* commandLine;
    Words words;
};

TEST(SplitCommandLineWords, FollowsTheCRuntimeRules) {
    const SplitCase cases[] = {
        {"", {}},
        {"prog", {"prog"}},
        {"prog a b  c\t d", {"prog", "a", "b", "c", "d"}},
        {"prog a   ", {"prog", "a"}},
        {" prog a", {"", "prog", "a"}},
        // The runtime's documented examples.
        {R"(p "a b c" d e)", {"p", "a b c", "d", "e"}},
        {R"(p "ab\"c" "\\" d)", {"p", R"(ab"c)", R"(\)", "d"}},
        {R"(p a\\\b d"e f"g h)", {"p", R"(a\\\b)", "de fg", "h"}},
        {R"(p a\\\"b c d)", {"p", R"(a\"b)", "c", "d"}},
        {R"(p a\\\\"b c" d e)", {"p", R"(a\\b c)", "d", "e"}},
        {R"(p a"b"" c d)", {"p", R"(ab" c d)"}},
        // Quotes inside and around words.
        {R"(p "" x)", {"p", "", "x"}},
        {R"(p """" x)", {"p", R"(")", "x"}},
        {R"(p "a""b" c)", {"p", R"(a"b)", "c"}},
        {R"(p a"" b)", {"p", "a", "b"}},
        {R"(p "unclosed rest  of it)", {"p", "unclosed rest  of it"}},
        {R"(p trailing\)", {"p", R"(trailing\)"}},
        {R"(p C:\dir\ "x")", {"p", R"(C:\dir\)", "x"}},
        // The program name toggles on quotes and never takes backslashes as escapes.
        {R"("C:\Program Files\app.exe" -s)", {R"(C:\Program Files\app.exe)", "-s"}},
        {R"("C:\dir\"x y)", {R"(C:\dir\x)", "y"}},
        {R"(C:\dir\"a b" c)", {R"(C:\dir\a b)", "c"}},
        {"prog caf\xc3\xa9 \xe2\x82\xac", {"prog", "caf\xc3\xa9", "\xe2\x82\xac"}},
        {"\"p\"\tx^y", {"p", "x^y"}},
    };
    for (const SplitCase& c : cases) {
        EXPECT_EQ(splitCommandLineWords(c.commandLine), c.words) << "[" << c.commandLine << "]";
    }
}

}  // namespace
