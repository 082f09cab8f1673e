// The table both in-process MIB benchmarks walk: n rows of an integer, a
// text (prefix and row number) and a Counter64 under 1.3.6.1.4.1.60000.4.1.
#pragma once

#include <string>

#include "agent_framework/mib_table.h"

namespace bench {

inline Agentpp::MibTable* make_bench_table(int rows, const std::string& text_prefix) {
  using namespace Agentpp;
  static const index_info index[] = {{sNMP_SYNTAX_INT32, false, 1, 1}};
  auto* table = new MibTable(Oidx("1.3.6.1.4.1.60000.4.1"), index, 1);
  table->add_col(new MibLeaf(Oidx::from_subid(1), mib_read_only, new SnmpInt32(0), value_mode_unset));
  table->add_col(new MibLeaf(Oidx::from_subid(2), mib_read_only, new OctetStr(""), value_mode_unset));
  table->add_col(new MibLeaf(Oidx::from_subid(3), mib_read_only, new Counter64(0), value_mode_unset));
  for (int i = 0; i < rows; ++i) {
    MibTableRow* row = table->add_row(table->get_next_avail_index());
    row->get_nth(0)->set_value(i + 1);
    row->get_nth(1)->replace_value(new OctetStr((text_prefix + std::to_string(i + 1)).c_str()));
    row->get_nth(2)->replace_value(new Counter64(1000000ULL * static_cast<unsigned>(i)));
  }
  return table;
}

}  // namespace bench
