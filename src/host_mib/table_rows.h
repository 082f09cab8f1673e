// Building the read-only tables of the private MIB: columns, rows and cells.
// Cells are set under the table's lock alone; a cell takes no lock of its own.
#pragma once

#include <initializer_list>

#include "agent_framework/mib_table.h"

namespace zph_net {

enum class ColumnSyntax { Integer, OctetString, Counter64 };

// Index description of the tables indexed by a row number.
extern const Agentpp::index_info INTEGER_INDEX;

// Appends read-only columns numbered 1, 2, ... in the given order. Their
// cells count as set only once a value is stored, so a cell a rebuild left
// unset is answered as absent.
void addReadOnlyColumns(Agentpp::MibTable& table, std::initializer_list<ColumnSyntax> columns);

// Adds a row at the table's next free index (1 in an empty table).
Agentpp::MibTableRow* addNextRow(Agentpp::MibTable& table);

// Cells by column number (1 for the first column).
void setCell(Agentpp::MibTableRow& row, int nColumn, long nValue);
// The new value object passes to the cell.
void replaceCell(Agentpp::MibTableRow& row, int nColumn, Snmp_pp::SnmpSyntax* pValue);
// A copy of the value, stored in the cell's value object when that is of the same class.
void assignCell(Agentpp::MibTableRow& row, int nColumn, const Snmp_pp::SnmpSyntax& value);

}  // namespace zph_net
