#pragma once
// Table maintenance from the administration menu: rebuilding the indexes or
// reorganising (rewriting without deleted records, then reindexing) the finance
// tables one by one or all at once; the strict structure check of the report
// generator's files; the default index keys of the older screens.
#include <functional>
#include <string>
#include <vector>

#include "platform/eval/value.hpp"
#include "platform/xbase/structure.hpp"

namespace zux::data {

// The maintenance menu: "R" reorganises, anything else reindexes.
void OBSL_ZB(const std::string& operation);

// One table each: created when missing (the seven finance tables), opened through
// its opener with the mode (the open service reorganises or reindexes) and closed.
bool INI1(const std::string& mode);
bool INI3(const std::string& mode);
bool INI4(const std::string& mode);
bool INI5(const std::string& mode);
bool INI6(const std::string& mode);
bool INI7(const std::string& mode);
bool INI8(const std::string& mode);
// The dictionaries: 1 SLOWNIKI, 2 SLOWDEF, 3 SLOWSPEC, 0 all three.
bool INI9(const std::string& mode, int which = 0);
bool INI10(const std::string& mode);
bool INI11(const std::string& mode);
bool INI12(const std::string& mode);
bool INI13(const std::string& mode);

// The financial-report files: the report generator installs how its definition
// and page files are opened with a mode; without it there are none to treat.
using ReportFilesFn = std::function<bool(const std::string& mode)>;
void setReportFilesHook(ReportFilesFn fn);

// The menu's entries and "W. Wszystkie zbiory" as steps (what a choice does).
struct MaintenanceStep {
  std::string label;  // on the comment line after the status text
  std::function<bool(const std::string& mode)> run;
};
std::vector<std::string> maintenanceMenu();
// The steps of one menu entry (1 "1. Zbiór KSO" ... 13 "W. Wszystkie zbiory").
void runMaintenanceChoice(int entry, const std::string& operation);

// The strict structure check; a failure is told in a box and gives false.
bool SPR_STRU(const std::string& alias, const xbase::Structure& structure, int fieldCount);
// The reason text of a failed check ("" when the table passes).
std::string structureFault(const xbase::Structure& table, const xbase::Structure& wanted);

// Default key expressions and the file name of an alias; an unknown alias ends the program.
void UST_POLI(const std::string& alias, std::string& file, std::string& key1, std::string& key2, std::string& key3,
              std::string& key4, std::string& key5);

void registerMaintenanceFunctions();

}  // namespace zux::data
