#pragma once
// The e-financial statement as an XML document of the published schemas
// JednostkaInnaWZlotych, JednostkaMalaWZlotych and JednostkaMikroWZlotych (1),
// version 1-0: the header and the introduction from the named entries of the
// kind's data table, the statements along the element trees of the schemas
// with their amounts looked up by section and element name, the notes and the
// tax information. Written by the audit files' writer (UTF-8, CR LF)
// over a file staged beside its target.
#include <string>

#include "statutory/jpk_driver.hpp"
#include "statutory/statement_data.hpp"

namespace zux::statutory {

// SFJPK (catalogue number, default 258): checks the entries, asks for the
// file ("SF" + the kind's code + ".xml") and writes the document. True when a
// file was written whole; a number outside 256 to 258, an unopenable table, a
// missing or wrong item and Esc in the save form write nothing.
bool SFJPK(int table = kOtherTable);
// ESPRGENXML: the other units' statement.
bool ESPRGENXML();

// The message that names the first required item missing or wrong in the
// entries (the file could not be valid), or "" when the document can be written.
std::string statementProblem(const StatementKind& kind, const Entries& entries);

// Writes the whole document of the kind from the entries into the writer
// opened on its file (not closed). False when a write failed.
bool writeStatement(TJPKDrvr& d, const StatementKind& kind, const Entries& entries);

}  // namespace zux::statutory
