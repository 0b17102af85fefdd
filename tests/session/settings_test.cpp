/*
 * Exercises named parameters, the printer chosen per report and saved module variables through
 * real files. Except for the name lookup at the end, a test first builds an Env, which points the
 * settings root and the registry at a temporary directory and collects alert texts. Parameters
 * live in process-wide state, so a new program start is imitated by clearParams, then INITDEFPRMS
 * for the definitions, INITVALPRMS for the stored values and, where a numbered set matters,
 * READVALPRMS. Module variables are likewise wiped with clearVariables before a load, so the
 * values checked must come from the file.
 */
#include "session/settings.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "data/audit.hpp"
#include "data/functions.hpp"
#include "data/open.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/registry.hpp"
#include "platform/xbase/area.hpp"
#include "session/iniFile.hpp"
#include "session/mail.hpp"
#include "support/temp_dir.hpp"
#include "support/frontend.hpp"

using namespace zux::session;
using namespace zux::literals;
using zux::eval::Value;
using zux::testing::TempDir;
namespace fs = std::filesystem;
namespace reg = zux::os::registry;

namespace {

// The alert handler keeps a pointer to this object, so an Env has to stay where it was built. The
// directory is declared first and therefore destroyed last, after the frontend and the recorded
// texts.
struct Env {
  TempDir dir;
  std::vector<std::string> shown;
  zux::testing::TestFrontend<> frontend;
  Env() {
    setSettingsRoot(dir.str());
    reg::setRoot(dir.file("registry"));
    // The audit test creates its table directly in this directory, so it must exist beforehand.
    fs::create_directories(dir.path() / "RV" / "INSTAL");
    clearParams();
    // The text is recorded and the answer is always 2, so no test waits for a user. In the
    // failed-save test this answer makes VARSAVE return false after one question.
    frontend.onAlert = [this](const std::string& t, const std::vector<std::string>&) {
      shown.push_back(t);
      return 2;
    };
    zux::data::setFrontend(&frontend);
  }
  // The destructor body runs before the members are destroyed, so the global frontend pointer is
  // cleared while the frontend still exists. Otherwise it would dangle into the next test.
  ~Env() {
    zux::data::setFrontend(nullptr);
    reg::setRoot("");
    clearParams();
  }
};

TEST(NamedParams, TwelveDefinitionsGetTheThirteenthAndTheFileIsRewritten) {
  Env env;
  auto ini = TIniFile::New(installFile("WPARDEF.INI"));
  const char* names[] = {"CARD", "MENU", "PARAMS", "CALEND", "MAIL", "SHORT", "PRINTERS",
                         "PASSWORDS", "WINFONT", "PSPARS", "PRNRAP", "ADM_PASSWRD"};
  // LOGLOCKS is the one name left out. INITDEFPRMS has to add it without dropping these, giving 12
  // + 1 = 13 sections.
  for (const char* n : names) ini->WriteString(n, "POZIOM", "U");
  ASSERT_TRUE(ini->UpdateFile());
  ASSERT_TRUE(INITDEFPRMS());
  // A second object is opened so that the checks look at the rewritten file, not at what ini holds
  // in memory.
  auto again = TIniFile::New(installFile("WPARDEF.INI"));
  EXPECT_EQ(again->ReadSections().size(), 13u);
  EXPECT_EQ(again->ReadString("LOGLOCKS", "POZIOM"), "S");
  // The lower-case spelling finds LOGLOCKS, so parameter lookup ignores case.
  EXPECT_EQ(GETPARLEVEL("loglocks"), "S");
  EXPECT_EQ(GETPARRIGHT("CARD"), 9);  // no right in the file: "9"
}

TEST(NamedParams, EmptyPerSetValueKeepsTheGeneralValue) {
  Env env;
  // The first call sets up the standard definitions; the two added below take effect only after
  // clearParams and a second INITDEFPRMS.
  ASSERT_TRUE(INITDEFPRMS());
  auto ini = TIniFile::New(installFile("WPARDEF.INI"));
  ini->WriteString("KOLOR", "POZIOM", "SH");
  ini->WriteString("KOLOR", "TYP_DANYCH", "C");
  ini->WriteString("ROZMIAR", "POZIOM", "SH");
  // The type N decides how the stored text is handed out: the file holds "5", and GETPARVAL gives
  // the number 5.
  ini->WriteString("ROZMIAR", "TYP_DANYCH", "N");
  ASSERT_TRUE(ini->UpdateFile());
  auto val = TIniFile::New(installFile("WPARVAL.INI"));
  // SYSTEM holds the general values and SYSTEM7 those of set 7. KOLOR has an empty entry in the
  // set and ROZMIAR a filled one, so both outcomes of the overlay are covered.
  val->WriteString("SYSTEM", "KOLOR", "czerwony");
  val->WriteString("SYSTEM7", "KOLOR", "");
  val->WriteString("SYSTEM", "ROZMIAR", "3");
  val->WriteString("SYSTEM7", "ROZMIAR", "5");
  ASSERT_TRUE(val->UpdateFile());
  clearParams();
  ASSERT_TRUE(INITDEFPRMS());
  ASSERT_TRUE(INITVALPRMS("JAN"));
  // Set 7 is laid over the general values already loaded. ROZMIAR goes from 3 to 5, while the
  // empty KOLOR entry counts as not given and leaves "czerwony".
  READVALPRMS("JAN", 7);
  EXPECT_EQ(GETPARVAL("KOLOR").text(), "czerwony");
  EXPECT_EQ(GETPARVAL("ROZMIAR").number(), 5);
}

TEST(NamedParams, UndefinedNamesAreRefusedWithTheirMessages) {
  Env env;
  ASSERT_TRUE(INITDEFPRMS());
  EXPECT_FALSE(UPDATEVALPRM("NIEMA", "JAN", Value("x")));
  EXPECT_FALSE(SETPARVAL("NIEMA", Value("x")));
  ASSERT_EQ(env.shown.size(), 2u);
  EXPECT_EQ(env.shown[0], "Próba zapisu niezdefiniowanego parametru: NIEMA"_cp);
  EXPECT_EQ(env.shown[1], "Próba ustawienia niezdefiniowanego parametru: NIEMA"_cp);
  EXPECT_TRUE(GETPARVAL("NIEMA").isNil());
  // The check holds if the file does not exist or has no such key. The default "-" tells a missing
  // key from one stored with an empty value.
  EXPECT_FALSE(fs::exists(installFile("WPARVAL.INI")) &&
               TIniFile::New(installFile("WPARVAL.INI"))->ReadString("UZYTK_JAN", "NIEMA", "-") != "-");
  // A stored user value is read back after a new start.
  ASSERT_TRUE(UPDATEVALPRM("LOGLOCKS", "JAN", Value("T")));
  // An array must survive the trip through a text file and come back as an array, not as its
  // written form.
  ASSERT_TRUE(UPDATEVALPRM("PRINTERS", "JAN", Value::array({Value("HP")})));
  // With memory cleared, the values read below can only come from the file.
  clearParams();
  ASSERT_TRUE(INITDEFPRMS());
  ASSERT_TRUE(INITVALPRMS("JAN"));
  EXPECT_EQ(GETPARVAL("LOGLOCKS").text(), "T");
  Value p = GETPARVAL("PRINTERS");
  ASSERT_TRUE(p.isArray());
  EXPECT_EQ(p.array()->items.at(0).text(), "HP");
}

TEST(NamedParams, MachineValuesOfOlderVersionsMoveOnceIntoTheValuesFile) {
  Env env;
  ASSERT_TRUE(INITDEFPRMS());
  // An empty value name marks a value for the whole machine, which ends up in section SYSTEM. A
  // value named JAN belongs to that user and goes to UZYTK_JAN.
  ASSERT_TRUE(reg::write("HKLM\\SOFTWARE\\WINTAVO\\LOGLOCKS\\", "", "T"));
  ASSERT_TRUE(reg::write("HKLM\\SOFTWARE\\WINTAVO\\CARD\\", "JAN", "A1 C2 ab"));
  // PRINTERS is the exception among these four: it is expected under the current user's registry
  // branch afterwards.
  ASSERT_TRUE(reg::write("HKLM\\SOFTWARE\\WINTAVO\\PRINTERS\\", "", "A1 C2 HP"));
  ASSERT_TRUE(reg::write("HKLM\\SOFTWARE\\WINTAVO\\MAIL\\", "JAN", "A1 C6 poczta"));
  // The mail settings pass through the mail password's scrambling, unread.
  std::vector<std::string> scrambled;
  // The hook refers to the local vector, so it is taken out again once the move is done. The "#"
  // it adds makes its output recognisable in the file.
  zux::session::mail().codePassword = [&](const std::string& t) {
    scrambled.push_back(t);
    return "#" + t;
  };
  ASSERT_TRUE(INITVALPRMS(""));
  zux::session::mail().codePassword = nullptr;
  auto val = TIniFile::New(installFile("WPARVAL.INI"));
  EXPECT_EQ(val->ReadString("SYSTEM", "LOGLOCKS"), "T");
  EXPECT_EQ(val->ReadString("UZYTK_JAN", "CARD"), "A1 C2 ab");
  EXPECT_EQ(val->ReadString("UZYTK_JAN", "MAIL"), "#A1 C6 poczta");
  // The equality also proves that the hook ran exactly once, for MAIL alone, and received the text
  // unchanged.
  EXPECT_EQ(scrambled, std::vector<std::string>{"A1 C6 poczta"});
  EXPECT_EQ(reg::read("HKCU\\Software\\WINTAVO\\PRINTERS", ""), "A1 C2 HP");
  EXPECT_EQ(GETPARVAL("LOGLOCKS").text(), "T");
  // Once the values file exists, the machine's values are never read again.
  ASSERT_TRUE(reg::write("HKLM\\SOFTWARE\\WINTAVO\\LOGLOCKS\\", "", "N"));
  clearParams();
  ASSERT_TRUE(INITDEFPRMS());
  ASSERT_TRUE(INITVALPRMS(""));
  EXPECT_EQ(GETPARVAL("LOGLOCKS").text(), "T");
}

TEST(PrinterPerReport, PerSetChoiceOverridesAndClearingRemovesItFirst) {
  Env env;
  ASSERT_TRUE(INITDEFPRMS());
  // No set is chosen yet, so this choice is stored as the general one. After READVALPRMS selects
  // set 3, the same call stores a choice for that set only.
  ASSERT_TRUE(WRITEPRNTORAP("BILANS", Value::array({Value("OGOLNA")})));
  READVALPRMS("JAN", 3);
  ASSERT_TRUE(WRITEPRNTORAP("BILANS", Value::array({Value("ZESTAW3")})));
  Value p;
  ASSERT_TRUE(READPRNTORAP("BILANS", p));
  EXPECT_EQ(p.array()->items.at(0).text(), "ZESTAW3");
  // Clearing takes away the narrowest choice present: first ZESTAW3, which uncovers OGOLNA, then
  // OGOLNA itself. With nothing left, reading returns false and sets p to an empty array instead
  // of keeping the old one.
  ASSERT_TRUE(CLEARPRNTORAP("BILANS"));
  ASSERT_TRUE(READPRNTORAP("BILANS", p));
  EXPECT_EQ(p.array()->items.at(0).text(), "OGOLNA");
  ASSERT_TRUE(CLEARPRNTORAP("BILANS"));
  EXPECT_FALSE(READPRNTORAP("BILANS", p));
  EXPECT_TRUE(p.isArray() && p.array()->items.empty());
}

TEST(ModuleSettings, AmountPictureIsSavedWithoutPrefixAndKeptWithItInMemory) {
  Env env;
  zux::eval::clearVariables();
  zux::eval::varSet("MEMWAR", Value("@E 99,999.99"));
  std::string file = env.dir.file("FKMEM.MEM");
  ASSERT_TRUE(FKVARSAVE(file, "mem*"));
  EXPECT_EQ(zux::eval::varGet("MEMWAR").text(), "@E 99,999.99");
  zux::eval::clearVariables();
  // restoreMem loads the file without the module's own handling, so it shows the text as stored,
  // lacking "@E ". FKVARLOAD below puts the prefix back.
  ASSERT_TRUE(zux::eval::restoreMem(file));
  EXPECT_EQ(zux::eval::varGet("MEMWAR").text(), "99,999.99");
  zux::eval::clearVariables();
  ASSERT_TRUE(FKVARLOAD(file));
  EXPECT_EQ(zux::eval::varGet("MEMWAR").text(), "@E 99,999.99");
  EXPECT_FALSE(FKVARLOAD(env.dir.file("BRAK.MEM")));
  // A save that cannot be made asks the question; "Zaniechaj" gives false.
  EXPECT_FALSE(VARSAVE(env.dir.file("no/such/x.mem"), "mem*"));
  // One alert in total means that loading the missing file failed silently and the failed save
  // asked just once.
  EXPECT_EQ(env.shown.size(), 1u);
  zux::eval::clearVariables();
}

TEST(ModuleSettings, EveryTypeSavedAndRestoredByMask) {
  Env env;
  zux::eval::clearVariables();
  zux::eval::varSet("MEMNAZ", Value("Księgi"_cp));
  zux::eval::varSet("MEMKWOTA", Value(-1234.56, 12, 2));
  zux::eval::varSet("MEMDATA", Value(zux::eval::makeDate(2024, 2, 29)));
  zux::eval::varSet("MEMPUSTA", Value(zux::eval::Date{}));
  zux::eval::varSet("MEMTAK", Value(true));
  zux::eval::varSet("CHK_MC", Value("202401"));  // outside the mask
  std::string file = env.dir.file("FKMEM.MEM");
  ASSERT_TRUE(FKVARSAVE(file, "mem*"));
  zux::eval::clearVariables();
  // The opposite value is set beforehand, so finding true later proves that loading overwrites an
  // existing variable.
  zux::eval::varSet("MEMTAK", Value(false));
  zux::eval::varSet("INNA", Value(7));
  ASSERT_TRUE(FKVARLOAD(file));
  EXPECT_EQ(zux::eval::varGet("MEMNAZ").text(), "Księgi"_cp);
  EXPECT_EQ(zux::eval::varGet("MEMKWOTA").number(), -1234.56);
  EXPECT_EQ(zux::eval::varGet("MEMDATA").date(), zux::eval::makeDate(2024, 2, 29));
  // An empty date must come back as a date without a value, not as nil.
  EXPECT_TRUE(zux::eval::varGet("MEMPUSTA").isDate() && zux::eval::varGet("MEMPUSTA").date().empty());
  EXPECT_TRUE(zux::eval::varGet("MEMTAK").logical());
  EXPECT_FALSE(zux::eval::varExists("CHK_MC"));
  EXPECT_EQ(zux::eval::varGet("INNA").number(), 7);  // restoring adds, keeps the others
  zux::eval::clearVariables();
}

TEST(ModuleSettings, SavedFileIsRecordedInTheAuditTrailWhenTheInstallationKeepsOne) {
  Env env;
  zux::eval::clearVariables();
  zux::data::installOpenService();
  zux::data::registerDataFunctions();
  zux::eval::varSet("MEMMM", Value("03"));
  fs::create_directories(env.dir.path() / "DANE" / "FK" / "2025");
  std::string trail = (env.dir.path() / "RV" / "INSTAL" / "REJZMIA.dbf").string();
  // The leading backslash is resolved against the settings root, as the file found under the
  // temporary directory shows. The target directory has to exist before the save.
  ASSERT_TRUE(VARSAVE("\\DANE\\FK\\2025\\FKMEM.MEM", "mem*"));
  EXPECT_FALSE(fs::exists(trail));  // no audit table: nothing recorded, nothing created
  zux::xbase::Workspace::create(trail, zux::data::auditTableStructure());
  ASSERT_TRUE(VARSAVE("\\DANE\\FK\\2025\\FKMEM.MEM", "mem*"));
  EXPECT_TRUE(fs::exists(env.dir.path() / "DANE" / "FK" / "2025" / "FKMEM.MEM"));
  zux::xbase::Workspace ws;
  zux::xbase::UseOptions u;
  u.readOnly = true;
  u.share = zux::xbase::Share::Shared;
  zux::xbase::Area& a = ws.use(trail, u);
  // Two saves were made but only the second found a table, hence one record.
  ASSERT_EQ(a.recCount(), 1u);
  a.goTop();
  EXPECT_EQ(zux::text::trim(a.get("POLE").text()), "Zapisano parametry");
  EXPECT_EQ(zux::text::trim(a.get("NAZWAZB").text()), "FKMEM");
  // The path has 23 characters, so the field keeps everything up to the dot and loses "MEM". It is
  // filled completely and needs no trimming, unlike the two fields above.
  EXPECT_EQ(a.get("SYMBOL").text(), "\\DANE\\FK\\2025\\FKMEM.");  // the path cut to 20
  EXPECT_TRUE(env.shown.empty());
  zux::eval::clearVariables();
}

}  // namespace

namespace {
// No Env is needed, since only the registration of names is checked and none of the functions is
// called.
TEST(SettingsFunctions, AreReachableByName) {
  registerSettingsFunctions();
  for (const char* n : {"VARSAVE", "FKVARSAVE", "FKVARLOAD", "INITDEFPRMS", "INITVALPRMS", "READVALPRMS",
                        "WRITEVALPRMS", "GETPARVAL", "GETPARRIGHT", "GETPARLEVEL", "SETPARVAL", "UPDATEVALPRM",
                        "WRITEPRNTORAP", "READPRNTORAP", "CLEARPRNTORAP"})
    EXPECT_TRUE(zux::eval::functionExists(n)) << n;
}
}  // namespace
