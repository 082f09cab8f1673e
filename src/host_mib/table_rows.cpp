#include "host_mib/table_rows.h"

namespace zph_net {
namespace {

Snmp_pp::SnmpSyntax* newPrototype(ColumnSyntax syntax) {
  switch (syntax) {
    case ColumnSyntax::OctetString: return new Snmp_pp::OctetStr();
    case ColumnSyntax::Counter64: return new Snmp_pp::Counter64(0);
    case ColumnSyntax::Integer: break;
  }
  return new Snmp_pp::SnmpInt32(0);
}

}  // namespace

const Agentpp::index_info INTEGER_INDEX = {Snmp_pp::sNMP_SYNTAX_INT32, false, 1, 1};

void addReadOnlyColumns(Agentpp::MibTable& table, std::initializer_list<ColumnSyntax> columns) {
  std::uint32_t nColumn = 0;
  for (ColumnSyntax syntax : columns) {
    table.add_col(new Agentpp::MibLeaf(Agentpp::Oidx::from_subid(++nColumn), Agentpp::mib_read_only,
                                       newPrototype(syntax), Agentpp::value_mode_unset));
  }
}

Agentpp::MibTableRow* addNextRow(Agentpp::MibTable& table) {
  return table.add_row(table.get_next_avail_index());
}

void setCell(Agentpp::MibTableRow& row, int nColumn, long nValue) {
  row.get_nth(nColumn - 1)->set_value(nValue);
}

void replaceCell(Agentpp::MibTableRow& row, int nColumn, Snmp_pp::SnmpSyntax* pValue) {
  row.get_nth(nColumn - 1)->replace_value(pValue);
}

void assignCell(Agentpp::MibTableRow& row, int nColumn, const Snmp_pp::SnmpSyntax& value) {
  row.get_nth(nColumn - 1)->assign_value(value);
}

}  // namespace zph_net
