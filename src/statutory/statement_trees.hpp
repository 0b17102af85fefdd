#pragma once
// The element trees of the e-financial statements, as the published schemas
// lay them out: per kind (the data table 256 micro, 257 small, 258 other
// units) and section of the data entry, the elements in document order. The
// table is generated from the schemas by tools/estatements.py
// (statement_trees.cpp, committed).
#include <cstdint>
#include <span>

namespace zux::statutory {

struct TreeRow {
  std::uint8_t depth;  // below the section's first element (0)
  bool amounts;        // the element carries dtsf:KwotaA and dtsf:KwotaB
  bool alternative;    // one of the elements of a choice: only one of them is written
  const char* name;
};

// The rows of the section's tree: sections 3 (assets) and 4 (equity and
// liabilities) of the balance sheet, 5 (the micro units' profit and loss, else
// its cost-by-function variant RZiSKalk), 6 (the comparative variant RZiSPor)
// and 7 (other units: the statement of changes in equity). Empty for others.
std::span<const TreeRow> sectionTree(int table, int section);

}  // namespace zux::statutory
