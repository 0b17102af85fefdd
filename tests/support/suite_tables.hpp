/*
 * Gives tests two tables of other modules, opened by catalogue number as production code would
 * open them. The entry functions describe the tables, SetUp registers providers that hand those
 * descriptions out, and desks() and clients() create the files, fill them through the opened area
 * and close them again. The number, alias and file name in an entry must agree with those used in
 * the fixture's methods. Everything registered is global, so TearDown takes it back before the
 * fixture goes.
 */
#pragma once
// The other modules' tables a transfer order or a mail's recipients are looked
// up in, built by code: the cash desks and bank accounts (KASY, 58) and the
// contractors (KLIENCI, 33) as the suite catalogue describes them, given to the
// catalogue by test providers, in a data set whose classes "06_KAS" and
// "04_BA0" are one folder; over the headless fixture of the library under test.
#include <optional>
#include <string>
#include <vector>

#include "data/catalogue.hpp"
#include "data/functions.hpp"
#include "data/open.hpp"
#include "platform/xbase/area.hpp"
#include "session/datasets.hpp"
#include "session/install.hpp"
#include "session/login.hpp"

namespace zux::testing {

inline zux::data::CatalogueEntry desksEntry() {
  zux::data::CatalogueEntry e;
  e.number = 58;
  e.alias = "KA";
  e.dbf = "KASY.DBF";
  e.folderClass = "06_KAS";
  // The key puts banks and cash desks in separate runs: code "001" is indexed as "B001" when
  // CZYBANK is true and as "K001" otherwise.
  e.indexes = {{"KASABANK.NTX", "if(FIELD->CZYBANK,\"B\",\"K\")+FIELD->KASA"}};
  // The last value of a field is the text of an expression, which is why the currency carries its
  // own quotes. UZYTK is not listed here, although desks() creates that column.
  e.fields = {{"WALUTA", 'C', 3, 0, "\"ZLN\""}, {"CZYBANK", 'L', 1, 0, ".F."}, {"KONTO", 'C', 13, 0, ""},
              {"NRRACHB", 'C', 40, 0, ""},      {"NAZWA", 'C', 40, 0, ""},      {"KASA", 'C', 3, 0, ""},
              {"AKTYWNY", 'L', 1, 0, ".T."}};
  return e;
}

inline zux::data::CatalogueEntry contractorsEntry() {
  zux::data::CatalogueEntry e;
  e.number = 33;
  e.alias = "KL";
  e.dbf = "KLIENCI.DBF";
  e.folderClass = "04_BA0";
  // The index is keyed on KLIENT, which is not among the fields listed below; the column exists
  // because clients() creates it.
  e.indexes = {{"KLIENCIK.NTX", "FIELD->KLIENT"}};
  // NRRACHBANK is described here but is not a column of the file clients() creates; its expression
  // refers to KONTO, which is.
  e.fields = {{"NUMER_K", 'C', 13, 0, ""},
              {"NRRACHBANK", 'C', 80, 0, "SEEKACCOUNT(KONTO)[1]"},
              {"KONTO", 'C', 80, 0, ""},
              {"NAZWA1", 'C', 45, 0, ""},
              {"NAZWA2", 'C', 45, 0, ""},
              {"NAZWA3", 'C', 45, 0, ""}};
  return e;
}

// A desk of KASY.
struct Desk {
  bool bank;
  // Rows are usually written as brace lists, so the order of these strings matters: five texts of
  // the same type can be swapped without a compile error. The columns they go to are 3, 40, 3, 40
  // and 20 characters wide.
  std::string code, name, currency, account, users;
  bool active;
};
// A contractor of KLIENCI.
struct Client {
  // Go to KLIENT, NAZWA1, NAZWA2, NUMER_K and KONTO in that order; NAZWA3 is left unwritten.
  std::string symbol, name1, name2, number, account;
};

// Base must be a test fixture with a `dir` member offering path() and file(). Since Base is a
// template parameter, its members are reached through `this->`.
template <class Base>
class SuiteTables : public Base {
 protected:
  void SetUp() override {
    // Base goes first because the next line already needs its folder.
    Base::SetUp();
    std::filesystem::create_directories(this->dir.path() / "DANE" / "FIRMA");
    zux::data::installOpenService();
    zux::data::registerDataFunctions();
    // The record of tables already checked outlives a test, while the folder does not, so it is
    // emptied before tables are opened in the new folder.
    zux::data::ERASECHECKED();
    zux::session::Descriptor d;
    d.nazwa = {"Firma Testowa", "ul. Polna 1", "00-001 Warszawa"};
    // Both classes point to the folder created above, so folder() serves for both tables.
    d.classes = {{"06_KAS", {"\\DANE\\FIRMA\\", 1, "", "06_KAS"}}, {"04_BA0", {"\\DANE\\FIRMA\\", 2, "", "04_BA0"}}};
    zux::session::SETDRVRNEW(d);
    zux::data::setFrontend(&frontend);
    // Answers for number 58 alone; nullopt tells the catalogue that this provider has no such
    // table.
    zux::data::registerProvider("TA_ZAPLATY", [](int n, const zux::data::LookupNames&) {
      return n == 58 ? std::optional(desksEntry()) : std::nullopt;
    });
    zux::data::registerProvider("TA_KLIENCI", [](int n, const zux::data::LookupNames&) {
      return n == 33 ? std::optional(contractorsEntry()) : std::nullopt;
    });
  }
  void TearDown() override {
    // Undoes SetUp in roughly the reverse order: the tables are closed while their folder still
    // belongs to the test, and Base is torn down last.
    zux::xbase::workspace().closeAll();
    zux::data::registerProvider("TA_ZAPLATY", nullptr);
    zux::data::registerProvider("TA_KLIENCI", nullptr);
    // The registered pointer refers to a member of this fixture and would dangle once the test
    // object is destroyed.
    zux::data::setFrontend(nullptr);
    Base::TearDown();
  }

  std::string folder() const { return this->dir.file("DANE/FIRMA"); }

  // The desks table with its allowed users' column, as the cash module keeps it.
  void desks(const std::vector<Desk>& rows) {
    zux::xbase::Workspace::create(folder() + "/KASY.DBF", {{"KASA", 'C', 3, 0},
                                                           {"NAZWA", 'C', 40, 0},
                                                           {"WALUTA", 'C', 3, 0},
                                                           {"NRRACHB", 'C', 40, 0},
                                                           {"CZYBANK", 'L', 1, 0},
                                                           {"UZYTK", 'C', 20, 0},
                                                           {"AKTYWNY", 'L', 1, 0},
                                                           {"KONTO", 'C', 13, 0}});
    // A failed ASSERT leaves this helper but not the test that called it. The open goes by number
    // through the provider, and the area is then found by the alias "KA" from desksEntry().
    ASSERT_TRUE(zux::data::TAVOOPEN(58, {}, "P"));
    zux::xbase::Area* a = zux::xbase::workspace().find("KA");
    for (const Desk& d : rows) {
      ASSERT_TRUE(a->append());
      a->put("KASA", zux::eval::Value(d.code));
      a->put("NAZWA", zux::eval::Value(d.name));
      a->put("WALUTA", zux::eval::Value(d.currency));
      a->put("NRRACHB", zux::eval::Value(d.account));
      a->put("CZYBANK", zux::eval::Value(d.bank));
      a->put("UZYTK", zux::eval::Value(d.users));
      a->put("AKTYWNY", zux::eval::Value(d.active));
    }
    // Committed and closed so that the code under test opens the table itself and finds the rows
    // in the file.
    a->commit();
    zux::xbase::workspace().close(a->number());
  }

  void clients(const std::vector<Client>& rows) {
    zux::xbase::Workspace::create(folder() + "/KLIENCI.DBF", {{"KLIENT", 'C', 15, 0},
                                                              {"NAZWA1", 'C', 45, 0},
                                                              {"NAZWA2", 'C', 45, 0},
                                                              {"NAZWA3", 'C', 45, 0},
                                                              {"NUMER_K", 'C', 13, 0},
                                                              {"KONTO", 'C', 80, 0}});
    ASSERT_TRUE(zux::data::TAVOOPEN(33, {}, "P"));
    zux::xbase::Area* a = zux::xbase::workspace().find("KL");
    for (const Client& c : rows) {
      ASSERT_TRUE(a->append());
      a->put("KLIENT", zux::eval::Value(c.symbol));
      a->put("NAZWA1", zux::eval::Value(c.name1));
      a->put("NAZWA2", zux::eval::Value(c.name2));
      a->put("NUMER_K", zux::eval::Value(c.number));
      a->put("KONTO", zux::eval::Value(c.account));
    }
    a->commit();
    zux::xbase::workspace().close(a->number());
  }

  // Changes the number and rights of the current user and keeps the rest of the record. The rights
  // are 25 digits "6" with the third replaced: systemThree '0' gives "660666...".
  static void user(const std::string& number, char systemThree) {
    zux::session::UserRecord u = zux::session::currentUser();
    u.number = number;
    u.rights = std::string(25, '6');
    u.rights[2] = systemThree;
    zux::session::setCurrentUser(u);
  }

  // Registered by address in SetUp, so it has to live as long as the fixture.
  zux::session::DataFrontend frontend;
};

}  // namespace zux::testing
