/*
 * Exercises the catalogue that turns an entry number into a description of a data file: alias,
 * file name, folder settings, indexes and fields. Most tests call lookupEntry and compare the
 * result, using render to flatten indexes and fields into one string. Folder and override tests
 * pass that result on to prepareEntry, and the last one converts an entry to an eval::Value and
 * back. Providers and the OPUM switch are state shared between tests, so a test that changes them
 * has to restore them before the next one runs.
 */
#include <gtest/gtest.h>

#include "data/catalogue.hpp"
#include "platform/eval/error.hpp"
#include "render.hpp"

namespace zux::data {
namespace {

using test::render;

TEST(Catalogue, SystemEntries) {
  struct Row {
    int number;
    // Differs from the requested number in one row: asking for 2 yields an entry numbered 1, with
    // the same alias and file but four indexes instead of one.
    int entryNumber;
    const char* alias;
    const char* dbf;
    const char* var;
    const char* def;
    const char* cls;
    // Flattened index list in order: file=key, then " FOR " and a condition if the index has one,
    // with ";" between indexes. An empty string means the entry has no indexes.
    const char* indexes;
  } rows[] = {
      {1, 1, "TAVOHELP", "TAVOHELP.DBF", "DIRINST", "\\RV\\INSTAL\\", "",
       "TAVOHELP.NTX=FIELD->POLE+STR(FIELD->SYSTEM,2,0)"},
      {2, 1, "TAVOHELP", "TAVOHELP.DBF", "DIRINST", "\\RV\\INSTAL\\", "",
       "TAVOHELP.NTX=FIELD->POLE+STR(FIELD->SYSTEM,2,0);TAVOHEL2.NTX=STR(FIELD->SYSTEM,2,0)+FIELD->POLE;"
       "TAVOHEL3.NTX=UPPER(SUBSTR(FIELD->LINIA,1,11))+POLE+STR(FIELD->SYSTEM,2,0);"
       "TAVOHEL4.NTX=UPPER(SUBSTR(FIELD->TEKST,1,11))+POLE+STR(FIELD->SYSTEM,2,0)"},
      {3, 3, "UZ", "UZYTK.DBF", "DIRINST", "\\RV\\INSTAL\\", "",
       "UZYTKA.NTX=FIELD->NR_UZYTK FOR FIELD->AKTYWNY;UZYTKID.NTX=FIELD->IDENT;UZYTKALL.NTX=FIELD->NR_UZYTK"},
      {4, 4, "UZP", "UZYTKP.DBF", "DIRINST", "\\RV\\INSTAL\\", "", "UZYTKP.NTX=FIELD->NR_UZYTK+FIELD->KATEX"},
      {5, 5, "SCH", "SCHEMAT.DBF", "DIRINST", "\\RV\\INSTAL\\", "", "SCHEMAT.NTX=FIELD->TYP_ZB+FIELD->NAZWA_POLA"},
      {6, 6, "TZB", "TYPYZB.DBF", "DIRINST", "\\RV\\INSTAL\\", "",
       "TYPYZB1.NTX=FIELD->SYSTEM+FIELD->TYP_ZB+FIELD->NAZWA_ZB+FIELD->ZM_DIR;"
       "TYPYZB2.NTX=FIELD->SYSTEM+FIELD->ZM_DIR+FIELD->TYP_ZB+FIELD->NAZWA_ZB"},
      {7, 7, "MOD", "MODULY.DBF", "DIRINST", "\\RV\\INSTAL\\", "", ""},
      {9, 9, "UZPSSWD", "UZPSSWD.DBF", "DIRINST", "\\RV\\INSTAL\\", "",
       "UZPSSWDD.NTX=FIELD->NR_UZYTK+DToS(FIELD->DATA);"
       "UZPSSWDP.NTX=FIELD->NR_UZYTK+Str(FIELD->PASSWD, 9)+Descend(DToS(FIELD->DATA))"},
      {10, 10, "FORM", "FORM.DBF", "", "", "", "FORM.NTX=str(FIELD->NRLINII,4,0)"},
      {11, 11, "FORM", "FORM.DBF", "", "", "", "FORM.NTX=str(FIELD->NRLINII,4,0)"},
      {12, 12, "FORM", "FORM.DBF", "", "", "", "FORM.NTX=str(FIELD->NRLINII,4,0)"},
      {13, 13, "ERR", "ERRORLOG.DBF", "", "\\RV\\INSTAL\\", "", ""},
      {15, 15, "WKD", "WALUTY.DBF", "", "", "05_WAL", "WALUTY.NTX=FIELD->WALUTA"},
      {16, 16, "WKR", "KURSY.DBF", "", "", "05_WAL",
       "KURS_KOD.NTX=FIELD->WALUTA+descend(dtos(FIELD->data));KURS_DAT.NTX=descend(dtos(FIELD->DATA))+FIELD->WALUTA"},
      {20, 20, "HEAD", "SETHEADS.DBF", "DIRINST", "\\RV\\INSTAL\\", "",
       "SETHNAME.NTX=UPPER(FIELD->SETGROUP+FIELD->SYMBOL+FIELD->NAME);SETHSET.NTX=SSS(FIELD->SET)"},
      {21, 21, "ITEM", "SETITEMS.DBF", "DIRINST", "\\RV\\INSTAL\\", "",
       "SETISET.NTX=SSS(FIELD->SET)+FIELD->TYPE;SETICLAS.NTX=SSS(FIELD->CLASS)"},
      {22, 22, "CLASS", "SETCLASS.DBF", "DIRINST", "\\RV\\INSTAL\\", "",
       "SETCCLAS.NTX=SSS(FIELD->CLASS);SETCTYPE.NTX=FIELD->TYPE+UPPER(FIELD->NAME);"
       "SETCTPAT.NTX=FIELD->TYPE+FIELD->PATH;"
       "SETCTDZI.NTX=FIELD->TYPE+UPPER(FIELD->NAME) FOR FIELD->TYPE$\"03_BA1|03_BA2|03_BA5\""},
      {23, 23, "GROUP", "SETGROUP.DBF", "DIRINST", "\\RV\\INSTAL\\", "",
       "SETGGROU.NTX=FIELD->SETGROUP+FIELD->NAME;SETGNUM.NTX=SSS(FIELD->GROUP)"},
      {24, 24, "DEPTS", "SETDEPTS.DBF", "DIRINST", "\\RV\\INSTAL\\", "",
       "SETDDEPT.NTX=UPPER(FIELD->DEPT)+FIELD->TYPE;SETDCLAS.NTX=SSS(FIELD->CLASS)"},
      {56, 56, "AKASA", "AUTOKASA.DBF", "DIRINST", "\\RV\\INSTAL\\", "",
       "AUTOKASA.NTX=SSS(FIELD->SET,6)+FIELD->NR_UZYTK+KODF"},
      {248, 248, "FORM_G", "FORM_G.DBF", "", "", "",
       "FORM_G.NTX=FIELD->FLAGS+str(FIELD->TOP,5,0)+str(FIELD->LEFT,5,0)"},
      {500, 500, "LOCKS", "LOCKS.DBF", "DIRINST", "\\RV\\INSTAL\\", "",
       "LOCKTBL.NTX=FIELD->TABLE+STR(FIELD->RECORD,12,0)+FIELD->USER_ID;"
       "LOCKPRTB.NTX=STR(FIELD->PROC_ID,12,0)+FIELD->TABLE+STR(FIELD->RECORD,12,0)+FIELD->USER_ID;"
       "LOCKUS.NTX=FIELD->USER_ID+STR(FIELD->PROC_ID,12,0)+FIELD->TABLE+STR(FIELD->RECORD,12,0)"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE("entry " + std::to_string(r.number));
    auto e = lookupEntry(r.number, {});
    // Must be ASSERT, since the lines below dereference e. A failure ends the whole test, so later
    // rows are not checked.
    ASSERT_TRUE(e);
    EXPECT_EQ(e->number, r.entryNumber);
    EXPECT_EQ(e->alias, r.alias);
    EXPECT_EQ(e->dbf, r.dbf);
    EXPECT_EQ(e->folderVar, r.var);
    EXPECT_EQ(e->defaultFolder, r.def);
    EXPECT_EQ(e->folderClass, r.cls);
    EXPECT_EQ(render(e->indexes), r.indexes);
  }
  // Fields render as name, type letter and width, joined by "|", so "KATEX C15" is a field of type
  // C and width 15.
  EXPECT_EQ(render(lookupEntry(4, {})->fields), "NR_UZYTK C2|KATEX C15|UWAGI C40");
  EXPECT_EQ(render(lookupEntry(56, {})->fields), "SET N6|NR_UZYTK C2|KODF C1|KASAZAPLA C3|CZYBANK L1");
}

TEST(Catalogue, UnknownNumbersGiveNothing) {
  // Covers values below the range, gaps such as 8 and 14 between system entries, and 501 to 503
  // just past the last system entry, 500. 502 and 503 find nothing here because no ad hoc
  // description is passed; the next test supplies one.
  for (int n : {-1, 0, 8, 14, 17, 127, 501, 502, 503, 9999}) {
    EXPECT_FALSE(lookupEntry(n, {}).has_value()) << n;
  }
}

TEST(Catalogue, AdHocEntriesNeedANumberAbove501AndAFile) {
  AdHoc a;
  a.alias = "DOWOD";
  a.dbf = "DOW_PK.DBF";
  a.indexes = std::vector<IndexDef>{{"DOW_PK.NTX", "FIELD->NRDOW"}};
  auto e = lookupEntry(502, {}, &a);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->number, 502);
  EXPECT_EQ(e->alias, "DOWOD");
  // No folder was set on the ad hoc description, so the current directory is filled in; an
  // explicit folder is kept as given.
  EXPECT_EQ(e->folder, ".\\");
  EXPECT_EQ(render(e->indexes), "DOW_PK.NTX=FIELD->NRDOW");

  a.folder = "C:\\PACZ\\";
  EXPECT_EQ(lookupEntry(503, {}, &a)->folder, "C:\\PACZ\\");
  // Not ad hoc: the number is looked up like any other.
  EXPECT_EQ(lookupEntry(131, {}, &a)->alias, "KSO");
  AdHoc noFile;
  // A number in the ad hoc range is not enough: with dbf left unset the look-up yields nothing
  // rather than a half-filled entry.
  EXPECT_FALSE(lookupEntry(502, {}, &noFile));
}

// Damages one result and looks the number up again. If look-ups shared storage, the cleared index
// list and the alias "X" would show up in b.
TEST(Catalogue, EveryLookUpIsAFreshEntry) {
  auto a = lookupEntry(131, {});
  a->indexes.clear();
  a->alias = "X";
  auto b = lookupEntry(131, {});
  EXPECT_EQ(b->alias, "KSO");
  EXPECT_EQ(b->indexes.size(), 6u);
}

// Restores the providers a test changes.
struct ProviderGuard {
  // Being a destructor, this also runs when a failed ASSERT leaves the test early. TA_VOREVOR gets
  // financeEntry back instead of nullptr because it is registered from the start and other tests
  // rely on finance entries such as 131.
  ~ProviderGuard() {
    registerProvider("TA_CENNIK", nullptr);
    registerProvider("TA_FAKTURY", nullptr);
    registerProvider("TA_ST", nullptr);
    registerProvider("TA_VOREVOR", financeEntry);
    OPUM(false);
  }
};

// Builds a provider that answers for a single number. For other numbers it returns nullopt, which
// lets the search go on to the next source. The lambda copies the alias pointer, not the text, so
// pass a string literal or something that outlives the registration.
Provider fixed(int number, const char* alias) {
  return [=](int n, const LookupNames&) -> std::optional<CatalogueEntry> {
    if (n != number) return std::nullopt;
    CatalogueEntry e;
    e.number = n;
    e.alias = alias;
    e.dbf = std::string(alias) + ".DBF";
    return e;
  };
}

TEST(Catalogue, ProvidersInTheirFixedOrder) {
  ProviderGuard guard;
  EXPECT_TRUE(providerRegistered("TA_VOREVOR"));
  EXPECT_FALSE(lookupEntry(300, {}));
  registerProvider("TA_ST", fixed(300, "SRODKI"));
  EXPECT_EQ(lookupEntry(300, {})->alias, "SRODKI");
  // The invoicing provider counts only while the switch is on.
  registerProvider("TA_FAKTURY", fixed(300, "FAKTURY"));
  EXPECT_EQ(lookupEntry(300, {})->alias, "SRODKI");
  // OPUM returns the previous setting, so switching on reports false here and switching off
  // reports true below.
  EXPECT_FALSE(OPUM(true));
  EXPECT_EQ(lookupEntry(300, {})->alias, "FAKTURY");
  EXPECT_TRUE(OPUM(false));
  // An earlier provider wins over the finance entries; system entries over all.
  registerProvider("TA_CENNIK", fixed(131, "CENNIK"));
  EXPECT_EQ(lookupEntry(131, {})->alias, "CENNIK");
  // Registering under the same name replaces the earlier provider, so CENNIK now answers for 3
  // instead of 131, and still loses to system entry 3.
  registerProvider("TA_CENNIK", fixed(3, "CENNIK"));
  EXPECT_EQ(lookupEntry(3, {})->alias, "UZ");
}

TEST(Catalogue, UnknownProviderNameIsAnError) {
  // The set of provider names is closed: an unknown one throws instead of being added. Nothing
  // gets registered, so no ProviderGuard is needed.
  EXPECT_THROW(registerProvider("TA_NOBODY", fixed(1, "X")), eval::RuntimeError);
}

TEST(Catalogue, ComputedFileNames) {
  LookupNames names;  // not defined: "FILE"
  EXPECT_EQ(lookupEntry(140, names)->dbf, "FILE.RIF");
  EXPECT_EQ(lookupEntry(141, names)->dbf, "FILE.ALG");
  // For 140 and 141 the computed name is the data file; for 142 and 144 it is the first index
  // file. The base stays "FILE" and the extension depends on the entry.
  EXPECT_EQ(lookupEntry(142, names)->indexes[0].file, "FILE.NTX");
  EXPECT_EQ(lookupEntry(144, names)->indexes[0].file, "FILE.EX1");
}

// Builds a folder source from two maps. The lambdas hold their own copies, so the source stays
// valid after the arguments are gone. A missing key gives nullopt, which is distinct from a folder
// that is present but empty.
FolderSource folders(std::map<std::string, std::string> vars, std::map<std::string, std::string> classes) {
  FolderSource src;
  src.variable = [vars](std::string_view v) -> std::optional<std::string> {
    auto it = vars.find(std::string(v));
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
  src.classFolder = [classes](std::string_view c) -> std::optional<std::string> {
    auto it = classes.find(std::string(c));
    if (it == classes.end()) return std::nullopt;
    return it->second;
  };
  return src;
}

TEST(Catalogue, FolderResolution) {
  struct Row {
    const char* what;
    int number;
    std::map<std::string, std::string> vars;
    std::map<std::string, std::string> classes;
    std::optional<std::string> path;
    const char* folder;
  } rows[] = {
      {"variable", 1, {{"DIRINST", " c:\\inst\\ "}}, {}, std::nullopt, "C:\\INST\\"},
      {"default without the variable", 1, {}, {}, std::nullopt, "\\RV\\INSTAL\\"},
      {"empty folder variable: default", 126, {}, {}, std::nullopt, ".\\"},
      {"class wins over the variable", 131, {{"DIR_KSO", "\\X\\"}}, {{"01_BA1", "\\dane\\2024\\"}}, std::nullopt,
       "\\DANE\\2024\\"},
      {"class the data set lacks: current folder", 131, {{"DIR_KSO", "\\X\\"}}, {{"01_DO1", "\\D\\"}}, std::nullopt,
       ""},
      {"explicit path wins", 131, {{"DIR_KSO", "\\X\\"}}, {{"01_BA1", "\\B\\"}}, "\\arch\\", "\\ARCH\\"},
      {"no variable, no default", 10, {}, {}, std::nullopt, ""},
  };
  for (const auto& r : rows) {
    auto e = prepareEntry(lookupEntry(r.number, {}), "", nullptr, r.path, folders(r.vars, r.classes));
    ASSERT_TRUE(e) << r.what;
    EXPECT_EQ(e->folder, r.folder) << r.what;
  }
  // An empty entry passes straight through, which is why a look-up result can be handed to
  // prepareEntry without checking it first.
  EXPECT_FALSE(prepareEntry(std::nullopt, "A", nullptr, std::nullopt, {}));
}

TEST(Catalogue, PrepareReplacesAliasAndOnlyTheListedFiles) {
  // Index files are matched by position. With two names for six indexes, positions 0 and 1 are
  // replaced and the rest keep their catalogue names.
  PrepareFiles files{"KSO2.DBF", {"K1.NTX", "K2.NTX"}};
  auto e = prepareEntry(lookupEntry(131, {}), " proba ", &files, std::nullopt, {});
  // The new alias is trimmed and upper-cased. One that is blank after trimming, as in the last
  // check, leaves the catalogue alias in place.
  EXPECT_EQ(e->alias, "PROBA");
  EXPECT_EQ(e->dbf, "KSO2.DBF");
  ASSERT_EQ(e->indexes.size(), 6u);
  EXPECT_EQ(e->indexes[0].file, "K1.NTX");
  EXPECT_EQ(e->indexes[1].file, "K2.NTX");
  EXPECT_EQ(e->indexes[2].file, "KSOB.NTX");
  EXPECT_EQ(prepareEntry(lookupEntry(131, {}), "   ", nullptr, std::nullopt, {})->alias, "KSO");
}

// SSS right-aligns a number in six characters, so 12 gets four leading spaces and 123456 fills the
// width exactly. Equal widths make text order follow numeric order for non-negative numbers, which
// matters because index keys above are built with it.
TEST(Catalogue, SSS) {
  EXPECT_EQ(SSS(12), "    12");
  EXPECT_EQ(SSS(0), "     0");
  EXPECT_EQ(SSS(123456), "123456");
}

TEST(Catalogue, PositionalFormRoundTrip) {
  auto e = lookupEntry(133, {});
  eval::Value v = entryToValue(*e);
  ASSERT_TRUE(v.isArray());
  ASSERT_EQ(v.array()->items.size(), 9u);
  // Positions are pinned by value because the round trip alone would still pass if both
  // conversions swapped the same two slots. Indexing is zero-based, so the alias is the second
  // item.
  EXPECT_EQ(v.array()->items[1].text(), "OBRMC");
  EXPECT_EQ(v.array()->items[2].text(), "DIR_OBRM");
  auto back = entryFromValue(v);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->alias, e->alias);
  EXPECT_EQ(back->indexes, e->indexes);
  EXPECT_EQ(back->fields, e->fields);
  // A value that is not an array gives an empty result, not an exception.
  EXPECT_FALSE(entryFromValue(eval::Value("KSO")));
}

}  // namespace
}  // namespace zux::data
