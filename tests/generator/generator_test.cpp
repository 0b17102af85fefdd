/*
 * A batch run over two invoices joined to their customers must succeed; alerts and package rows
 * are only printed to stderr, not checked.
 */
#include "generator_fixture.hpp"

namespace zux::generator::test {
namespace {

using Smoke = GeneratorTest;

TEST_F(Smoke, BatchRun) {
  invoices({{"FV/1", "K1", 100, 23, day(5), "2601", ""}, {"FV/2", "K2", 50, 11.5, day(6), "2601", ""}});
  customers({{"K1", "2010000000001", "Alfa"}, {"K2", "2010000000002", "Beta"}});
  AlgHeader h;
  h.input = "F:\\RV\\SOT\\FAKTURY.DBF";
  h.monthField = "MIESIAC";
  h.markField = "KSIEG";
  // Both invoices have an empty KSIEG, so both count as new.
  h.onlyNew = "T";
  h.output = "\\PACZKI\\GEN\\PACZKA";
  h.related[0] = {"F:\\RV\\SOT\\KLIENCI.DBF", "F:\\RV\\SOT\\KLIENCI.NTX", "KLIENT"};
  AlgRow w, m;
  // D1 is the first related table, matched through KLIENT: FV/1 puts 100+23=123 on 2010000000001,
  // FV/2 puts 61.50 on 2010000000002.
  w.columns = {"\"W\"", "NUMER", "NUMER", "D1->KONTO", "NETTO+VAT", "\"Sprzedaz \"+NUMER", "D1->NAZWA", "", "DATA", "DATA", "DATA", "\"DZ\""};
  m.columns = {"\"M\"", "NUMER", "", "\"7000000000000\"", "NETTO+VAT", "\"Sprzedaz \"+NUMER", "", "", "DATA", "DATA", "DATA", "\"DZ\""};
  algorithm("FAKT", h, {w, m});
  std::string error;
  bool ok = batch("FAKT", error, day(1), day(31));
  // EXPECT rather than ASSERT, so a failed run still prints its alerts below.
  EXPECT_TRUE(ok) << text::toUtf8(error);
  for (auto& a : alerts) std::cerr << text::toUtf8(a) << "\n";
  auto r = rows(file("\\PACZKI\\GEN\\", "PACZKA.DBF"), {"NRDOW", "NR_POZ", "KOL_POZ", "STR", "KONTO", "WARTOSC", "NAZWA"});
  for (auto& row : r) {
    for (auto& c : row) std::cerr << c << "|";
    std::cerr << "\n";
  }
}

}  // namespace
}  // namespace zux::generator::test
