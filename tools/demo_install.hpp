#pragma once
// The demo installation: what the suite's administration module would have set
// up on a data drive, built with the program's own table code under the root
// folder (ZUX_ROOT): the users table with the administrator, one firm with one
// data set for a year and its folders, the width template and the module
// settings of that year.
#include <string>

namespace zux::tools {

struct DemoResult {
  bool ok = false;
  std::string message;  // code page 852
};

// The folders of the demo data set, as the data-set tables name them.
inline constexpr const char* kDemoSettingsFolder = "\\RV\\FK\\DEMO\\";

// True when the root already holds an installation (users or data-set tables).
bool installationExists();

// Creates the installation for the fiscal year `year` (starting in January).
// Refuses, creating nothing, when an installation exists. The evaluator's data
// functions and the open service must be set up (setUpForDemo does it).
DemoResult createDemoInstallation(int year);

// Registers what the table code needs with the evaluator and opens a headless
// console for the messages nobody reads.
void setUpForDemo();

}  // namespace zux::tools
