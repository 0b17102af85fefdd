/*
 * Borrows a table for the length of a scope: the constructor takes the area already open under the
 * alias, or opens the table itself when its file exists, and the destructor puts back what was
 * changed.
 */
#include "data/suite_table.hpp"

#include <optional>

#include "data/catalogue.hpp"
#include "data/open.hpp"
#include "platform/xbase/area.hpp"

namespace zux::data {

SuiteTable::SuiteTable(int number, const char* alias) {
  xbase::Workspace& ws = xbase::workspace();
  caller_ = ws.current();
  if (xbase::Area* open = ws.find(alias); open && open->used()) {
    area_ = open;
    order_ = open->order();
    recno_ = open->recno();
    return;
  }
  std::optional<CatalogueEntry> entry = TAVOPREPARE(TAVOFILE(number));
  if (!entry || !dataFileExists(DBFNAME(entry->folder.value_or(""), entry->dbf))) return;
  if (TAVOOPEN(number)) {
    area_ = ws.find(alias);
    opened_ = area_ != nullptr;
  }
  ws.select(caller_);
}

SuiteTable::~SuiteTable() {
  xbase::Workspace& ws = xbase::workspace();
  if (area_ && opened_) {
    ws.close(area_->number());
  } else if (area_ && area_->used()) {
    // The order goes back before the record, so that the last move decides the position.
    area_->setOrder(order_);
    area_->goTo(recno_);
  }
  ws.select(caller_);
}

}  // namespace zux::data
