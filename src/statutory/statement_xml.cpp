/*
 * Checks the entries of an e-financial statement and writes them out as an XML document. SFJPK
 * drives the run: it opens the kind's table, reads the entries, lets Checks look for a problem,
 * asks for the target file and only then has Document write through the TJPKDrvr. Checks and
 * Document share the lookup helpers and the rules for picking one alternative of a choice, so what
 * is checked is what gets written. Document relies on the check having passed, since it does not
 * test required items again. Its writing steps return false on a failed write, which stops the
 * rest of the document.
 */
#include "statutory/statement_xml.hpp"

#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "data/areas.hpp"
#include "data/frontend.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/scope_guard.hpp"
#include "statutory/jpk_header.hpp"
#include "statutory/jpk_text.hpp"
#include "statutory/pkd_codes.hpp"
#include "statutory/statement_trees.hpp"

namespace zux::statutory {

using xbase::Money;
using namespace zux::literals;

namespace {

// Ends in a slash because the unit and structure names are appended to it directly to form the
// namespaces.
const std::string kBase = "http://www.mf.gov.pl/schematy/SF/DefinicjeTypySprawozdaniaFinansowe/2018/07/09/";
const char* const kXsi = "http://www.w3.org/2001/XMLSchema-instance";
// The longest text of the schemas' type TTekstowy.
constexpr std::size_t kLongestText = 3500;
// The items of the tax information whose amounts stand in RB and RP directly.
bool plainTaxItem(int n) { return n == 1 || n == 10 || n == 11; }

// What differs between the kinds' documents.
struct Layout {
  std::string root, unit;  // JednostkaInna; the schema's file stem JednostkaInnaWZlotych
  std::string prefix;      // the structures' prefix with its colon
  std::string introduction, balance, profit, notes, notesText;
};

Layout layoutOf(const StatementKind& k) {
  // The default branch serves the other units; SFJPK has turned away numbers without a
  // StatementKind before a layout is asked for.
  switch (k.table) {
    case kMicroTable:
      return {"JednostkaMikro",  "JednostkaMikroWZlotych", "jmi:",
              "InformacjeOgolneJednostkaMikro", "BilansJednostkaMikro", "RZiSJednostkaMikro",
              "InformacjeUzupelniajaceDoBilansuJednostkaMikro", "InformacjeUzupelniajaceDoBilansu"};
    case kSmallTable:
      return {"JednostkaMala", "JednostkaMalaWZlotych", "jma:",
              "WprowadzenieDoSprawozdaniaFinansowegoJednostkaMala", "BilansJednostkaMala", "RZiSJednostkaMala",
              "DodatkoweInformacjeIObjasnieniaJednostkaMala", "DodatkoweInformacjeIObjasnienia"};
    default:
      return {"JednostkaInna", "JednostkaInnaWZlotych", "jin:",
              "WprowadzenieDoSprawozdaniaFinansowego", "Bilans", "RZiS", "DodatkoweInformacjeIObjasnieniaJednstkaInna",
              "DodatkoweInformacjeIObjasnienia"};
  }
}

std::string upperCode(const std::string& code) { return text::asciiUpper(code); }

// The text of an entry as the file holds it (UTF-8, trimmed); "" when none.
std::string fileText(const Entries& e, int section, const std::string& key) {
  // A missing entry and a blank one both come back as "", so callers cannot tell them apart and
  // treat both as not filled in.
  const Entry* x = findEntry(e, section, key);
  return x ? text::trim(jpkText(x->text)) : std::string();
}
bool flagOf(const Entries& e, const std::string& key) {
  // A missing entry reads as a flag not set. For P_5B, which is written inverted, that means
  // "true" in the file.
  const Entry* x = findEntry(e, kIntroductionSection, key);
  return x && x->flag;
}
eval::Date dateOf(const Entries& e, const std::string& key) {
  // A missing entry gives an empty date, which Checks::date reports as a missing item.
  const Entry* x = findEntry(e, kIntroductionSection, key);
  return x ? x->date : eval::Date{};
}

// The characters of a UTF-8 text.
std::size_t characters(const std::string& utf8) {
  std::size_t n = 0;
  // Counts the bytes that are not continuation bytes (10xxxxxx): "łan" takes four bytes and counts
  // as three characters. The length limits are compared with this number, not with size().
  for (unsigned char c : utf8) n += (c & 0xC0) != 0x80;
  return n;
}

// The PKD codes of the entry: separated by blanks, commas or semicolons, the
// dots of the written form ("69.20.Z") left out, in capitals.
std::vector<std::string> pkdCodes(const std::string& text) {
  std::vector<std::string> out;
  std::string code;
  // Empty codes are dropped here, so neighbouring separators do no harm: "69.20.z, 62.01.Z" gives
  // "6920Z" and "6201Z". The call after the loop stores the last code, which has no separator
  // behind it.
  auto flush = [&] {
    if (!code.empty()) out.push_back(text::asciiUpper(code));
    code.clear();
  };
  for (char c : text) {
    if (c == ' ' || c == ',' || c == ';' || c == '\r' || c == '\n' || c == '\t') flush();
    else if (c != '.') code += c;
  }
  flush();
  return out;
}

// The small and micro units' P_6C: how the result is set and the statement
// made, the two texts of the introduction one after the other.
std::string resultAndPreparation(const Entries& e) {
  const std::string c = fileText(e, kIntroductionSection, "P_7C"), d = fileText(e, kIntroductionSection, "P_7D");
  // The line break goes in only between two texts that are both present, so a single text gets no
  // blank line before or after it.
  return c.empty() ? d : d.empty() ? c : c + "\r\n" + d;
}

std::string digitsOnly(const std::string& s) { return withoutHyphens(text::trim(s)); }

// The identifier the introduction chose: "NIP" or "KRS"; "" when none.
std::string chosenIdentifier(const Entries& e) {
  // NIP wins when both flags are set. Checks and Document both ask here, so the number checked is
  // the number written.
  if (flagOf(e, "NIP")) return "NIP";
  if (flagOf(e, "KRS")) return "KRS";
  return {};
}

bool tenDigits(const std::string& s) {
  // The number is compared as text, so leading zeros count: "0000123456" passes, "123456" does
  // not.
  if (s.size() != 10) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// The rows of a section's tree that belong to row i: i and everything under it.
std::size_t subtreeEnd(std::span<const TreeRow> rows, std::size_t i) {
  // Works because the rows are in document order, with children straight after their parent: for
  // depths 1, 2, 3, 2, 1 starting at 0 the result is 4. The result is greater than i, so loops
  // that jump to it move forward.
  std::size_t j = i + 1;
  while (j < rows.size() && rows[j].depth > rows[i].depth) ++j;
  return j;
}

// Whether an entry of the rows from..to exists (`anyAmount`: one holding an
// amount other than zero, which is what the user filled; saving a section
// stores its zeros too).
bool entered(const Entries& e, int section, std::span<const TreeRow> rows, std::size_t from, std::size_t to,
             bool anyAmount) {
  // The element name in the tree is also the entry's key in the section, without the structures'
  // prefix.
  for (std::size_t i = from; i < to; ++i)
    if (const Entry* x = findEntry(e, section, rows[i].name); x && (!anyAmount || !x->a.zero() || !x->b.zero()))
      return true;
  return false;
}

// A choice of the schema: the alternatives (each one's first row) of the
// choice beginning at row i.
std::vector<std::size_t> alternatives(std::span<const TreeRow> rows, std::size_t i) {
  // Jumps from one alternative to the next over the subtree between them and stops at the first
  // row that is not an alternative of the same depth. The list is empty unless row i is itself an
  // alternative, and chosenAlternative needs at least one item, so callers test the flag of row i
  // first.
  std::vector<std::size_t> out;
  for (std::size_t j = i; j < rows.size() && rows[j].depth == rows[i].depth && rows[j].alternative;
       j = subtreeEnd(rows, j))
    out.push_back(j);
  return out;
}

// The alternatives of a choice that the user filled.
std::vector<std::size_t> filledAlternatives(const Entries& e, int section, std::span<const TreeRow> rows,
                                            const std::vector<std::size_t>& choice) {
  std::vector<std::size_t> out;
  for (std::size_t j : choice)
    if (entered(e, section, rows, j, subtreeEnd(rows, j), true)) out.push_back(j);
  return out;
}

// The alternative written: the one filled; when none is, the first that holds
// entries, else the first.
std::size_t chosenAlternative(const Entries& e, int section, std::span<const TreeRow> rows,
                              const std::vector<std::size_t>& choice) {
  // Amounts other than zero count before mere presence. If the first alternative holds only stored
  // zeros and the second holds 120.00, the second is written; with zeros in both, the first is.
  const std::vector<std::size_t> filled = filledAlternatives(e, section, rows, choice);
  if (!filled.empty()) return filled.front();
  for (std::size_t j : choice)
    if (entered(e, section, rows, j, subtreeEnd(rows, j), false)) return j;
  return choice.front();
}

// Whether a section holds an amount other than zero.
bool sectionFilled(const Entries& e, int section) {
  // Entries are ordered by section and then key, and the empty string sorts before other keys, so
  // the walk starts at the section's first entry and ends where the section number changes.
  for (auto it = e.lower_bound({section, std::string()}); it != e.end() && it->first.first == section; ++it)
    if (!it->second.a.zero() || !it->second.b.zero()) return true;
  return false;
}

// The profit and loss's variant written (5 cost by function, 6 comparative):
// the one filled; when neither is, the cost-by-function one when it holds entries.
int profitSection(const StatementKind& k, const Entries& e) {
  // Kinds with a single profit and loss form have it in section 5. With both variants filled,
  // section 5 would win here, but Checks::choices refuses such entries before anything is written.
  if (!k.twoProfitVariants()) return 5;
  if (sectionFilled(e, 5)) return 5;
  if (sectionFilled(e, 6)) return 6;
  return holdsSection(e, 5) ? 5 : 6;
}

// Writes the document from top to bottom in the order the schema fixes. It keeps references to the
// writer, the kind and the entries, so all three must outlive it. A begin that succeeds must be
// matched by an end in the same method; root is the exception, its element being closed at the end
// of write.
class Document {
 public:
  Document(TJPKDrvr& d, const StatementKind& k, const Entries& e) : d_(d), k_(k), e_(e), l_(layoutOf(k)) {}

  bool write() {
    // The && chain fixes the order of the document and skips the later parts once one fails. The
    // last EndNode closes the element that root opened.
    return d_.declaration() && root() && header() && introduction() && statements() && notes() && d_.EndNode();
  }

 private:
  using Attributes = std::vector<std::pair<std::string, std::string>>;

  bool begin(const std::string& name) { return d_.BeginNode(name, Attributes{}); }
  bool end() { return d_.EndNode(); }
  bool value(const std::string& name, const std::string& utf8) { return d_.value(name, utf8); }
  bool amount(const std::string& name, Money m) { return value(name, amountText(m)); }

  bool root() {
    // The document's own elements stand in the default namespace of its unit. The structure
    // prefixes build up from kind to kind: other units declare jin, small ones jin and jma, micro
    // ones jin, jma and jmi.
    Attributes a = {{"xmlns", kBase + l_.unit},
                    {"xmlns:dtsf", kBase + "DefinicjeTypySprawozdaniaFinansowe/"},
                    {"xmlns:etd", kEtdNamespace},
                    {"xmlns:jin", kBase + "JednostkaInnaStruktury"}};
    if (k_.table != kOtherTable) a.push_back({"xmlns:jma", kBase + "JednostkaMalaStruktury"});
    if (k_.table == kMicroTable) a.push_back({"xmlns:jmi", kBase + "JednostkaMikroStruktury"});
    a.push_back({"xmlns:xsi", kXsi});
    const std::string schema = l_.unit + "(1)_v1-0.xsd";
    if (k_.other()) a.push_back({"xmlns:schemaLocation", schema});
    else a.push_back({"xsi:schemaLocation", kBase + l_.unit + " " + schema});
    return d_.BeginNode(l_.root, a);
  }

  bool header() {
    // KodSprawozdania's text is built from the layout's unit, for example
    // "SprFinJednostkaInnaWZlotych" for the other units. The codes are in the structures'
    // namespace and so take the kind's prefix.
    return begin("Naglowek") && value("dtsf:OkresOd", dateText(dateOf(e_, "OkresOd"))) &&
           value("dtsf:OkresDo", dateText(dateOf(e_, "OkresDo"))) &&
           value("dtsf:DataSporzadzenia", dateText(dateOf(e_, "DataSporzadzenia"))) &&
           d_.element(l_.prefix + "KodSprawozdania",
                      {{"kodSystemowy", "SF" + upperCode(k_.code) + "Z (1)"}, {"wersjaSchemy", "1-0E"}},
                      "SprFin" + l_.unit) &&
           value(l_.prefix + "WariantSprawozdania", "1") && end();
  }

  std::string company(const std::string& key) const { return fileText(e_, kCompanySection, key); }
  bool companyValue(const std::string& name, const std::string& key) { return value(name, company(key)); }
  bool optionalCompany(const std::string& name, const std::string& key) {
    // An empty text counts as success and writes no element, which lets the call stand inside an
    // && chain.
    return company(key).empty() || companyValue(name, key);
  }
  std::string introText(const std::string& key) const { return fileText(e_, kIntroductionSection, key); }

  bool identifier() {
    // Needs a chosen identifier, because its name becomes the element's name; Checks::identifier
    // reports entries without one as missing. The number goes out without hyphens, the same form
    // that was checked.
    const std::string which = chosenIdentifier(e_);
    return value("dtsf:" + which, digitsOnly(company(which)));
  }

  bool introduction() {
    // The place names are written twice from the same company entries: here as the seat under dtsf
    // names, and below in the address under etd names. Once ok is false, the && keeps further
    // writes from being made.
    bool ok = begin(l_.introduction) && begin("P_1") && begin("P_1A") && companyValue("dtsf:NazwaFirmy", "NazwaFirmy") &&
              begin("dtsf:Siedziba") && companyValue("dtsf:Wojewodztwo", "Wojewodztwo") &&
              companyValue("dtsf:Powiat", "Powiat") && companyValue("dtsf:Gmina", "Gmina") &&
              companyValue("dtsf:Miejscowosc", "Miejscowosc") && end() && end();
    ok = ok && begin("P_1B") && begin("dtsf:Adres") && value("etd:KodKraju", "PL") &&
         companyValue("etd:Wojewodztwo", "Wojewodztwo") && companyValue("etd:Powiat", "Powiat") &&
         companyValue("etd:Gmina", "Gmina") && optionalCompany("etd:Ulica", "Ulica") &&
         companyValue("etd:NrDomu", "NrDomu") && optionalCompany("etd:NrLokalu", "NrLokalu") &&
         companyValue("etd:Miejscowosc", "Miejscowosc") && companyValue("etd:KodPocztowy", "KodPocztowy") &&
         companyValue("etd:Poczta", "Poczta") && end() && end();
    // The PKD codes take P_1C for the other units and push the identifier to P_1D. The remaining
    // kinds have no codes in the document, so their identifier is P_1C.
    if (k_.other()) {
      ok = ok && begin("P_1C");
      for (const std::string& code : pkdCodes(company("KodPKD"))) ok = ok && value("dtsf:KodPKD", code);
      ok = ok && end() && begin("P_1D") && identifier() && end();
    } else {
      ok = ok && begin("P_1C") && identifier() && end();
    }
    ok = ok && end() && begin("P_3") && value("dtsf:DataOd", dateText(dateOf(e_, "DataOd"))) &&
         value("dtsf:DataDo", dateText(dateOf(e_, "DataDo"))) && end();
    // The same key holds different things: a flag for the other units, written as true or false,
    // and a text for the small and micro ones.
    ok = ok && (k_.other() ? value("P_4", flagOf(e_, "P_4") ? "true" : "false") : value("P_4", introText("P_4")));
    // The schema's P_5B says that nothing threatens the going concern: the
    // opposite of the form's flag, which says that something does.
    ok = ok && begin("P_5") && value("P_5A", flagOf(e_, "P_5A") ? "true" : "false") &&
         value("P_5B", flagOf(e_, "P_5B") ? "false" : "true") &&
         (introText("P_5C").empty() || value("P_5C", introText("P_5C"))) && end();
    // The entries are keyed P_7A to P_7D for all kinds. The small and micro documents call the
    // group P_6 and have one element fewer, so P_7C and P_7D go together into P_6C.
    if (k_.other())
      ok = ok && begin("P_7") && value("P_7A", introText("P_7A")) && value("P_7B", introText("P_7B")) &&
           value("P_7C", introText("P_7C")) && value("P_7D", introText("P_7D")) && end();
    else
      ok = ok && begin("P_6") && value("P_6A", introText("P_7A")) && value("P_6B", introText("P_7B")) &&
           value("P_6C", resultAndPreparation(e_)) && end();
    return ok && end();
  }

  // The entries of a section along its tree: every position with its two
  // amounts (0.00 when it has no entry), of a choice the alternative chosen.
  bool tree(int section) {
    // rows_ and section_ are what siblings, node and subtreeEnd work on, so a section must be
    // finished before the next call of tree replaces them. For an empty tree siblings has nothing
    // to do and returns true.
    rows_ = sectionTree(k_.table, section);
    section_ = section;
    return siblings(0, rows_.size(), rows_.empty() ? 0 : rows_[0].depth);
  }
  std::size_t subtreeEnd(std::size_t i) const { return statutory::subtreeEnd(rows_, i); }
  bool siblings(std::size_t from, std::size_t to, int depth) {
    // Writes the elements of one depth between from and to. After a plain element i jumps past its
    // subtree, since node has written the children already; without the jump they would be visited
    // again.
    for (std::size_t i = from; i < to;) {
      if (rows_[i].depth != depth) {
        ++i;
        continue;
      }
      if (!rows_[i].alternative) {
        if (!node(i)) return false;
        i = subtreeEnd(i);
        continue;
      }
      const std::vector<std::size_t> choice = alternatives(rows_, i);
      // Of a choice a single element goes out; i then moves past the last alternative's subtree,
      // so that the ones not chosen are left out with everything under them.
      if (!node(chosenAlternative(e_, section_, rows_, choice))) return false;
      i = subtreeEnd(choice.back());
    }
    return true;
  }
  bool node(std::size_t i) {
    const TreeRow& r = rows_[i];
    if (!begin(l_.prefix + r.name)) return false;
    if (r.amounts) {
      // An element without an entry is still written, with zero amounts, so the document's
      // structure does not depend on which rows were saved.
      const Entry* x = findEntry(e_, section_, r.name);
      if (!amount("dtsf:KwotaA", x ? x->a : Money()) || !amount("dtsf:KwotaB", x ? x->b : Money())) return false;
    }
    // The children come after the element's own two amounts and before its end. The mutual
    // recursion with siblings goes one level deeper each time and ends at a row with an empty
    // subtree.
    return siblings(i + 1, subtreeEnd(i), r.depth + 1) && end();
  }

  bool statements() {
    // Assets and liabilities are two trees inside one balance element, while the profit and loss
    // element holds only the variant chosen by profitSection.
    bool ok = begin(l_.balance) && tree(3) && tree(4) && end();
    ok = ok && begin(l_.profit) && tree(profitSection(k_, e_)) && end();
    if (k_.other() && holdsSection(e_, 7)) ok = ok && begin("ZestZmianWKapitale") && tree(7) && end();
    return ok;
  }

  Money taxAmount(const std::string& key) const {
    const Entry* x = findEntry(e_, k_.taxSection, key);
    return x ? x->a : Money();
  }
  // Asks whether the entry exists, not whether its amount is zero: a stored zero for the previous
  // year still brings the RP part into the file.
  bool taxHeld(const std::string& key) const { return findEntry(e_, k_.taxSection, key) != nullptr; }
  // dtsf:KwotaA always, KwotaB and KwotaC when not zero, of the RB or RP part.
  bool taxAmounts(const std::string& item, const std::string& part) {
    // For item "P_ID_2" and part "RB" the base is "/P_ID_2/Kwota/RB/", and the entry read for
    // KwotaA is "/P_ID_2/Kwota/RB/KwotaA". The keys must match those the data entry stores,
    // including the slash in front.
    const std::string base = "/" + item + "/Kwota/" + part + "/";
    if (!begin("dtsf:" + part) || !amount("dtsf:KwotaA", taxAmount(base + "KwotaA"))) return false;
    for (const char* more : {"KwotaB", "KwotaC"})
      if (!taxAmount(base + more).zero() && !amount(std::string("dtsf:") + more, taxAmount(base + more))) return false;
    return end();
  }
  bool taxItem(int n) {
    const std::string item = "P_ID_" + std::to_string(n);
    if (!begin("dtsf:" + item)) return false;
    // Plain items have no Kwota level, neither in the key nor in the document: the current year of
    // item 1 is "/P_ID_1/RB", and RP follows only when its entry exists.
    if (plainTaxItem(n)) {
      const std::string base = "/" + item + "/";
      if (!amount("dtsf:RB", taxAmount(base + "RB"))) return false;
      if (taxHeld(base + "RP") && !amount("dtsf:RP", taxAmount(base + "RP"))) return false;
      return end();
    }
    const std::string rp = "/" + item + "/Kwota/RP/";
    // One held amount of the previous year is enough for the whole RP part, whose KwotaA is then
    // written even if it is zero.
    const bool previous = taxHeld(rp + "KwotaA") || taxHeld(rp + "KwotaB") || taxHeld(rp + "KwotaC");
    return begin("dtsf:Kwota") && taxAmounts(item, "RB") && (!previous || taxAmounts(item, "RP")) && end() && end();
  }
  bool notes() {
    bool ok = begin(l_.notes) && begin(l_.notesText) && value("dtsf:Opis", introText("DodatkoweInformacje")) && end();
    // The other units get the tax information even without entries, with zeros in the items.
    // Another kind gets it only if it has a tax section and that section holds entries.
    if (k_.other() || (k_.taxSection && holdsSection(e_, k_.taxSection))) {
      ok = ok && begin("InformacjaDodatkowaDotyczacaPodatkuDochodowego");
      for (int n = 1; ok && n <= 11; ++n) ok = taxItem(n);
      ok = ok && end();
    }
    return ok && end();
  }

  TJPKDrvr& d_;
  const StatementKind& k_;
  const Entries& e_;
  Layout l_;
  std::span<const TreeRow> rows_;
  int section_ = 0;
};

// A check of the entries: the message naming the first item missing or wrong.
class Checks {
 public:
  Checks(const StatementKind& k, const Entries& e) : k_(k), e_(e) {}

  // Runs through the checks without stopping; say keeps the first message, so the order of the
  // calls decides what the user reads. It largely follows the document, with the choices, which
  // need whole sections, at the end.
  std::string problem() {
    for (const char* key : {"OkresOd", "OkresDo", "DataSporzadzenia"}) date(key);
    text(kCompanySection, "NazwaFirmy", kLongestText);
    text(kCompanySection, "Wojewodztwo", 36);
    text(kCompanySection, "Powiat", 36);
    text(kCompanySection, "Gmina", 36);
    text(kCompanySection, "Miejscowosc", 56);
    optional(kCompanySection, "Ulica", 65);
    text(kCompanySection, "NrDomu", 9);
    optional(kCompanySection, "NrLokalu", 10);
    text(kCompanySection, "KodPocztowy", 8);
    text(kCompanySection, "Poczta", 56);
    if (k_.other()) pkd();
    identifier();
    date("DataOd");
    date("DataDo");
    if (!k_.other()) text(kIntroductionSection, "P_4", kLongestText);
    optional(kIntroductionSection, "P_5C", kLongestText);
    text(kIntroductionSection, "P_7A", kLongestText);
    text(kIntroductionSection, "P_7B", kLongestText);
    if (k_.other()) {
      text(kIntroductionSection, "P_7C", kLongestText);
      text(kIntroductionSection, "P_7D", kLongestText);
    } else {
      // The limit applies to the joined text, as P_6C is one element: 2000 and 1499 characters
      // with the line break make 3501 and are refused, though each text alone would fit. The
      // message names P_7C for both.
      const std::string both = resultAndPreparation(e_);
      if (both.empty()) missing(kIntroductionSection, "P_7C");
      else if (characters(both) > kLongestText) tooLong(kIntroductionSection, "P_7C", kLongestText);
    }
    text(kIntroductionSection, "DodatkoweInformacje", kLongestText);
    choices();
    return first_;
  }

 private:
  std::string where(int section, const std::string& key) const { return key + " (" + k_.sectionName(section) + ")"; }
  void say(std::string message) {
    // Later messages are dropped, so a check may call this without knowing whether another has
    // already failed.
    if (first_.empty()) first_ = std::move(message) + ";Plik XML nie został utworzony."_cp;
  }
  void missing(int section, const std::string& key) { say("Brak pozycji " + where(section, key) + "."); }
  void wrong(int section, const std::string& key, const std::string& why) {
    say("Błędna pozycja "_cp + where(section, key) + ": " + why);
  }
  void tooLong(int section, const std::string& key, std::size_t most) {
    // The caller has measured the entry in characters, so lengthProblem is only asked for its
    // wording, with a text of most + 1 blanks in place of the entry.
    wrong(section, key, lengthProblem(std::string(most + 1, ' '), int(most)));
  }
  void optional(int section, const std::string& key, std::size_t most) {
    // An empty text has no characters and passes; text() relies on this method for the limit after
    // ruling out emptiness.
    if (characters(fileText(e_, section, key)) > most) tooLong(section, key, most);
  }
  void text(int section, const std::string& key, std::size_t most) {
    if (fileText(e_, section, key).empty()) missing(section, key);
    else optional(section, key, most);
  }
  void date(const std::string& key) {
    const eval::Date d = dateOf(e_, key);
    // Emptiness is tested first, so a date not filled in is reported as missing and not as out of
    // range. Both limits are themselves allowed.
    if (d.empty()) missing(kIntroductionSection, key);
    else if (d < eval::makeDate(2016, 1, 1) || d > eval::makeDate(2099, 12, 31))
      wrong(kIntroductionSection, key, "data spoza lat 2016-2099.");
  }
  // The document holds one alternative of a choice: figures typed into two
  // would leave one of them out of the file.
  void choices() {
    // The two profit and loss variants lie in separate sections, not in one tree, so the loop over
    // the trees below cannot find this conflict.
    if (k_.twoProfitVariants() && sectionFilled(e_, 5) && sectionFilled(e_, 6))
      say("Wypełniono obie wersje rachunku zysków i strat (kalkulacyjną i porównawczą), a sprawozdanie "_cp +
          "zawiera tylko jedną z nich."_cp);
    for (int section = 3; section <= 7; ++section) {
      const std::span<const TreeRow> rows = sectionTree(k_.table, section);
      for (std::size_t i = 0; i < rows.size(); ++i) {
        // Looks for the start of a choice. An alternative that follows one with children passes
        // too, because the row before it is a child; it then examines only the rest of a choice
        // already examined whole, so it can add no new first message.
        if (!rows[i].alternative || (i > 0 && rows[i - 1].alternative && rows[i - 1].depth == rows[i].depth)) continue;
        const std::vector<std::size_t> filled = filledAlternatives(e_, section, rows, alternatives(rows, i));
        if (filled.size() < 2) continue;
        std::string names;
        for (std::size_t j : filled) names += (names.empty() ? "" : " i ") + std::string(rows[j].name);
        say("Wypełniono pozycje "_cp + names + " (" + k_.sectionName(section) +
            "), a sprawozdanie zawiera tylko jedną z nich."_cp);
      }
    }
  }
  void pkd() {
    const std::vector<std::string> codes = pkdCodes(fileText(e_, kCompanySection, "KodPKD"));
    if (codes.empty()) missing(kCompanySection, "KodPKD");
    for (const std::string& c : codes)
      if (!knownPkdCode(c)) wrong(kCompanySection, "KodPKD", "nieznany kod PKD " + c + ".");
  }
  void identifier() {
    // Only the chosen identifier is checked; a number entered for the other one does not matter,
    // as it is not written.
    const std::string which = chosenIdentifier(e_);
    if (which.empty()) {
      missing(kIntroductionSection, "NIP/KRS");
      return;
    }
    const std::string value = digitsOnly(fileText(e_, kCompanySection, which));
    if (value.empty()) missing(kCompanySection, which);
    else if (which == "NIP" && !nipProblem(value).empty()) wrong(kCompanySection, which, nipProblem(value));
    else if (which == "KRS" && !tenDigits(value)) wrong(kCompanySection, which, "numer KRS ma 10 cyfr.");
  }

  const StatementKind& k_;
  const Entries& e_;
  std::string first_;
};

}  // namespace

std::string statementProblem(const StatementKind& kind, const Entries& entries) {
  return Checks(kind, entries).problem();
}

bool writeStatement(TJPKDrvr& d, const StatementKind& kind, const Entries& entries) {
  return Document(d, kind, entries).write();
}

bool SFJPK(int table) {
  eval::ProcFrame frame("SFJPK");
  const StatementKind* kind = statementKind(table);
  if (!kind || !openStatementTable(table)) return false;
  // Set up right after the table is opened, so the table is closed on every return below, whether
  // by a problem, a cancelled form or a failed write.
  os::ScopeGuard close([table] { data::TAVOCLOSE(table); });
  const Entries entries = readEntries();
  // Checked before the save form appears, so the user is not asked for a file that could not be
  // filled.
  if (const std::string problem = statementProblem(*kind, entries); !problem.empty()) {
    data::alert(problem);
    return false;
  }
  SavedFile target;
  const std::string folder = text::trim(readFirm().katalog);
  // The name is appended to the folder directly, so the folder must end in a backslash: "C:\FK"
  // becomes "C:\FK\", and an empty one becomes the current folder ".\".
  target.folder = folder.empty() ? ".\\" : folder.back() == '\\' ? folder : folder + "\\";
  target.name = "SF" + kind->code + ".xml";
  if (!saveFileForm(target)) return false;
  const std::string shown = target.folder + target.name;
  TJPKDrvr d;
  d.cDir = target.folder;
  d.cFile = target.name;
  // The order matters: the file is opened first, and Destroy is reached only when the whole
  // document has been written. target.file is moved into the writer and must not be used
  // afterwards, which is why the messages take the name from shown.
  const bool ok = d.open(std::move(target.file)) && writeStatement(d, *kind, entries) && d.Destroy();
  if (!ok) {
    reportWriteFailure(shown, d.error(), "Plik e-sprawozdania"_cp);
    return false;
  }
  data::alert("Utworzono plik "_cp + shown + ".");
  return true;
}

bool ESPRGENXML() { return SFJPK(kOtherTable); }

}  // namespace zux::statutory
