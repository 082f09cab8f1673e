#include "host_mib/process_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zph_net {
namespace {

std::string nulPadded(const std::string& strHead) {
  return strHead + std::string(PROC_NAME_LEN - strHead.size(), '\0');
}

struct KeyCase {
  std::string strName;
  std::string strKey;
};

TEST(ProcNameKey, CutsOrPadsWithNulToFifteenBytes) {
  const KeyCase cases[] = {
      {"", nulPadded("")},
      {"sshd", nulPadded("sshd")},
      {"abcdefghijklmn", nulPadded("abcdefghijklmn")},                // 14
      {"abcdefghijklmno", "abcdefghijklmno"},                          // 15
      {"abcdefghijklmnop", "abcdefghijklmno"},                         // 16
      {"abcdefghijklmnopqrst", "abcdefghijklmno"},                     // 20
  };
  std::string strReused = "left over from an earlier process";
  for (const KeyCase& c : cases) {
    makeProcNameKey(c.strName.c_str(), strReused);
    EXPECT_EQ(strReused, c.strKey) << c.strName;
    EXPECT_EQ(procNameKey(c.strName), c.strKey) << c.strName;
    EXPECT_EQ(procNameKey(c.strKey), c.strKey) << "a key keyed again: " << c.strName;
  }
}

struct MatchCase {
  std::string strListed;
  std::string strProcess;
  bool bAdmitted;
};

TEST(ProcNameKey, ListedNameAdmitsOnlyEqualKeys) {
  const MatchCase cases[] = {
      {"sshd", "sshd", true},
      {"sshd", "SSHD", false},
      {"sshd", "ssh", false},
      {"sshd", "sshd2", false},
      {"abcdefghijklmn", "abcdefghijklmn", true},                 // 14
      {"abcdefghijklmn", "abcdefghijklmno", false},               // 14 vs 15
      {"abcdefghijklmno", "abcdefghijklmnop", true},              // 15 vs 16
      {"abcdefghijklmnopqrst", "abcdefghijklmnoXYZ", true},       // 20 vs 18: same first 15
      {"abcdefghijklmnopqrst", "abcdefghijklmn", false},          // 20 vs 14
  };
  std::string strKey;
  for (const MatchCase& c : cases) {
    makeProcNameKey(c.strProcess.c_str(), strKey);
    EXPECT_EQ(strKey == procNameKey(c.strListed), c.bAdmitted) << c.strListed << " / " << c.strProcess;
  }
}

struct ArgsCase {
  std::vector<std::string> args;
  std::string strText;
};

TEST(JoinProcArgs, LeavesOutTheProgramAndPutsOneBlankBetweenArguments) {
  const ArgsCase cases[] = {
      {{}, ""},
      {{"/usr/sbin/sshd"}, ""},
      {{"sshd", "-D"}, "-D"},
      {{"sleep", "1000", "extra"}, "1000 extra"},
      {{"prog", "a", "", "b"}, "a  b"},
      {{"prog", "a b"}, "a b"},
      {{"prog", "", ""}, " "},
  };
  std::string strText = "left over";
  for (const ArgsCase& c : cases) {
    std::vector<char*> pointers;
    for (const std::string& arg : c.args) pointers.push_back(const_cast<char*>(arg.c_str()));
    const auto count = static_cast<decltype(sigar_proc_args_t::number)>(pointers.size());
    sigar_proc_args_t args{count, count, pointers.empty() ? nullptr : pointers.data()};
    joinProcArgs(args, strText);
    EXPECT_EQ(strText, c.strText);
  }
}

struct CutCase {
  const char* pszName;
  std::string strText;
  std::size_t nLength;
};

TEST(PublishedArgsLength, CutsToTheBoundNeverInsideAUtf8Sequence) {
  const std::string strUpTo1020(1020, 'a');
  const std::string strEuro = "\xE2\x82\xAC";        // three bytes
  const std::string strGlyph = "\xF0\x9F\x98\x80";  // four bytes
  const CutCase cases[] = {
      {"short text stays whole", "abc", 3},
      {"exactly the bound stays whole", std::string(1024, 'a'), 1024},
      {"ASCII is cut at the bound", std::string(70000, 'a'), 1024},
      {"sequence ending at the bound is kept", strUpTo1020 + "a" + strEuro + "b", 1024},
      {"two-byte sequence across the bound", strUpTo1020 + "aaa\xC3\xA9" + "b", 1023},
      {"three-byte sequence across the bound", strUpTo1020 + "aa" + strEuro + "b", 1022},
      {"four-byte sequence one byte past", strUpTo1020 + "a" + strGlyph + "b", 1021},
      {"four-byte sequence three bytes past", strUpTo1020 + "aaa" + strGlyph + "b", 1023},
      {"bytes that are no UTF-8 are cut at the bound", std::string(2000, '\x80'), 1024},
  };
  for (const CutCase& c : cases) EXPECT_EQ(publishedArgsLength(c.strText), c.nLength) << c.pszName;
}

struct CrcCase {
  std::string strText;
  std::uint32_t nCrc;
};

TEST(Crc32Of, IsTheStandardCrc32OnAReusedObject) {
  const CrcCase cases[] = {
      {"123456789", 0xCBF43926u},
      {"", 0u},
      {"a", 0xE8B7BE43u},
      {"123456789", 0xCBF43926u},  // again: the object is reset between texts
  };
  boost::crc_32_type crc;
  for (const CrcCase& c : cases) {
    EXPECT_EQ(crc32Of(crc, c.strText.data(), c.strText.size()), c.nCrc) << c.strText;
  }
}

}  // namespace
}  // namespace zph_net
