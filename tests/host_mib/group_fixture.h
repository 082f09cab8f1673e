// A fixture for one group that is not registered with a Mib: the scripted
// host, a captured log, a clock moved by hand and the group built on it.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "fake_clock.h"
#include "log_capture.h"
#include "mib_test_support.h"

namespace zph_net::test {

template <class TGroup>
class GroupTest : public ::testing::Test {
 protected:
  std::string read(const char* pszOid) { return printed(getFrom(m_group.object(pszOid), pszOid)); }
  template <std::size_t N>
  std::vector<std::string> readAll(const char* const (&oids)[N]) {
    std::vector<std::string> values;
    for (const char* pszOid : oids) values.push_back(read(pszOid));
    return values;
  }
  // The OIDs of the group's objects in the order the group added them.
  std::vector<std::string> objectKeys() const {
    std::vector<std::string> keys;
    for (Agentpp::MibEntry* pObject : m_group->objects()) keys.push_back(pObject->key().get_printable());
    return keys;
  }

  ScriptedHost m_host;
  LogCapture m_log;
  FakeClock m_clock{100000};
  OwnedGroup<TGroup> m_group{new TGroup(m_clock.source())};
};

}  // namespace zph_net::test
