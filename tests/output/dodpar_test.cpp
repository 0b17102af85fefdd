// The additional parameters: the dialog saves DODPAR.MEM, a new process reads it
// back, and the service key lives in the user's own file, never in DODPAR.MEM.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "output/dodpar.hpp"
#include "session/printing.hpp"
#include "output_fixture.hpp"

using namespace zux::literals;
using namespace zux::output;
using zux::eval::Value;

namespace {

using Dodpar = outtest::OutputTest;

void suiteGlobals() {
  for (auto& [name, v] : zux::session::suiteDefaults()) zux::eval::varSet(name, v);
}

TEST_F(Dodpar, DialogSavesAndANewProcessReadsBack) {
  suiteGlobals();
  CZYT_DOD_PAR();
  EXPECT_EQ(zux::eval::varGet("PRNBELL").number(), 1);
  keys("7{PgDn}");
  answerWith(zux::console::K_ESC);
  EXPECT_TRUE(SETUPN());
  EXPECT_EQ(zux::eval::varGet("PRNBELL").number(), 7);
  ASSERT_TRUE(std::filesystem::exists(dir.file("DODPAR.MEM")));
  // A new process: the suite's defaults, then the file.
  zux::eval::clearVariables();
  suiteGlobals();
  EXPECT_TRUE(CZYT_DOD_PAR());
  EXPECT_EQ(zux::eval::varGet("PRNBELL").number(), 7);
  EXPECT_EQ(zux::eval::varGet("DODBELL").number(), 7);
  EXPECT_TRUE(zux::eval::varGet("FLAGPRNDFLT").logical());
}

TEST_F(Dodpar, TheServiceKeyLeavesTheFileForTheUsersOwn) {
  suiteGlobals();
  // A file an older version wrote, with the key in it.
  zux::eval::varSet("DODBELL", Value(3));
  zux::eval::varSet("DODGUSLOG", Value("TAJNY-KLUCZ-123"));
  ASSERT_TRUE(zux::eval::saveMem(dir.file("DODPAR.MEM"), "DOD*"));
  zux::eval::clearVariables();
  suiteGlobals();
  EXPECT_TRUE(CZYT_DOD_PAR());
  EXPECT_EQ(zux::eval::varGet("GUSLOG").text(), "TAJNY-KLUCZ-123");
  EXPECT_EQ(zux::eval::varGet("PRNBELL").number(), 3);
  EXPECT_EQ(zux::testing::readFile(dir.file("DODPAR.MEM")).find("TAJNY"), std::string::npos);
  EXPECT_EQ(zux::testing::readFile(dir.file("DODPAR.MEM")).find("DODGUSLOG"), std::string::npos);
  struct stat st {};
  ASSERT_EQ(::stat(serviceKeyFile().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(serviceKeyFile().find(dir.file("RV")), std::string::npos);
  // Saving again keeps it out; a new process still has it.
  EXPECT_TRUE(SAVEDODPAR());
  EXPECT_EQ(zux::testing::readFile(dir.file("DODPAR.MEM")).find("TAJNY"), std::string::npos);
  zux::eval::clearVariables();
  suiteGlobals();
  CZYT_DOD_PAR();
  EXPECT_EQ(zux::eval::varGet("GUSLOG").text(), "TAJNY-KLUCZ-123");
}

TEST_F(Dodpar, TheOutputLayerInstallsWhatTheSessionReads) {
  // The fixture ran the real set-up of the output layer.
  ASSERT_TRUE(zux::session::printing().loadAdditionalParameters);
  ASSERT_TRUE(zux::session::printing().loadPrinters);
  suiteGlobals();
  zux::eval::varSet("DODBELL", Value(4));
  ASSERT_TRUE(zux::eval::saveMem(dir.file("DODPAR.MEM"), "DOD*"));
  EXPECT_TRUE(zux::session::printing().loadAdditionalParameters());
  EXPECT_EQ(zux::eval::varGet("PRNBELL").number(), 4);
}

}  // namespace
