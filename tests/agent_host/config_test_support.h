// The settings record, the file loader and the temporary folder that the
// configuration reader's tests share.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <set>
#include <string>

#include "agent_host/config.h"
#include "../support/local_resources.h"

namespace config_test {

namespace fs = std::filesystem;

// Values no file below sets, so that every untouched setting shows.
struct Settings {
  int nPort = 1;
  std::string strLogFile = "/before.log";
  int nErrorFilter = 101;
  int nWarningFilter = 102;
  int nEventFilter = 103;
  int nInfoFilter = 104;
  int nDebugFilter = 105;
  int nUserFilter = 106;
  std::string strCommunity = "community before";
  std::string strAdminAuth = "auth before";
  std::string strAdminPriv = "priv before";
  std::set<std::string> whiteList = {"before"};

  bool operator==(const Settings& o) const {
    return nPort == o.nPort && strLogFile == o.strLogFile && nErrorFilter == o.nErrorFilter &&
           nWarningFilter == o.nWarningFilter && nEventFilter == o.nEventFilter &&
           nInfoFilter == o.nInfoFilter && nDebugFilter == o.nDebugFilter &&
           nUserFilter == o.nUserFilter && strCommunity == o.strCommunity &&
           strAdminAuth == o.strAdminAuth && strAdminPriv == o.strAdminPriv &&
           whiteList == o.whiteList;
  }
};

inline std::string visible(const std::string& text) {
  std::string shown;
  for (char c : text) shown += c == '\0' ? std::string("\\0") : std::string(1, c);
  return shown;
}

inline void PrintTo(const Settings& s, std::ostream* os) {
  *os << "{port " << s.nPort << ", file '" << s.strLogFile << "', filters " << s.nErrorFilter
      << " " << s.nWarningFilter << " " << s.nEventFilter << " " << s.nInfoFilter << " "
      << s.nDebugFilter << " " << s.nUserFilter << ", community '" << s.strCommunity
      << "', auth '" << s.strAdminAuth << "', priv '" << s.strAdminPriv << "', white list";
  for (const std::string& name : s.whiteList) *os << " '" << visible(name) << "'";
  *os << "}";
}

struct Outcome {
  bool loaded;
  std::string out;
};

class LoadXmlConfigTest : public ::testing::Test {
 public:  // table cases that make their own files use write() and dir_
  void SetUp() override {
    ASSERT_FALSE(temp_.path().empty());
    dir_ = temp_.path();
  }

  std::string write(const std::string& content, const std::string& name = "cfg.xml") {
    const fs::path path = dir_ / name;
    std::ofstream(path, std::ios::binary) << content;
    return path.string();
  }

  static Outcome load(const std::string& path, Settings& s) {
    ::testing::internal::CaptureStdout();
    const bool loaded = loadXmlConfig(path, s.nPort, s.strLogFile, s.nErrorFilter,
                                      s.nWarningFilter, s.nEventFilter, s.nInfoFilter,
                                      s.nDebugFilter, s.nUserFilter, s.strCommunity,
                                      s.strAdminAuth, s.strAdminPriv, s.whiteList);
    std::fflush(stdout);
    return {loaded, ::testing::internal::GetCapturedStdout()};
  }

  test_support::TempDir temp_{"hp_cfg"};
  fs::path dir_;
};

}  // namespace config_test
