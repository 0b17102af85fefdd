/*
 * Keeps a process-wide list that gives the first six characters of a payer's account an export
 * standard and a folder, next to a fixed table that binds each standard's name to its writer
 * settings. ABANKINIT loads the list, the lookups and edits work on it in memory, and ABANKWRITE
 * puts it on disk. One non-recursive mutex guards the list, so a function that holds it must not
 * call another one here that locks it. The maintenance screen edits the live list, then either
 * saves it or restores the copy taken on opening. Evaluated code reaches the same functions by
 * name through the table at the end.
 */
#include "payments/standards.hpp"

#include <algorithm>
#include <mutex>

#include "platform/console/console.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/files.hpp"
#include "session/settings.hpp"
#include "ui/alert.hpp"
#include "ui/browse.hpp"
#include "ui/form.hpp"

namespace zux::payments {

using namespace zux::literals;
using eval::Args;
using eval::Value;
namespace con = zux::console;

namespace {

const std::string kCfg = "STDBANK.CFG";

// Row order matters. The choice list uses it as its index, and findStandard takes the first row
// that fits a prefix, so a name that begins a longer one must stand before it, as "INTEGRUM" does
// before "INTEGRUM-bez PL".
const std::vector<Standard>& table() {
  static const std::vector<Standard> t = {
      {"Zorba", "PRZELZORBA", Writer::Zorba, 0, "001", Variant::Plain, false},
      {"Multicash", "PRZELMTC", Writer::Multicash, 0, "PLI", Variant::Plain, true},
      {"Multicash 1250", "PRZELMTC", Writer::Multicash, 1, "PLI", Variant::Plain, true},
      {"MulticashPL", "PRZELMTC", Writer::Multicash, 0, "PLI", Variant::PlPrefix, true},
      {"SoloCorporate", "SOLOCORP", Writer::Solo, 0, "txt", Variant::Plain, false},
      {"NOVUM-Bank", "PRZELNOVUM", Writer::Novum, 0, "imp", Variant::Plain, false},
      {"BGŻ-lista"_cp, "PRZELBGZ", Writer::BgzList, 0, "txt", Variant::Plain, false},
      {"VideoTEL", "PVIDEOTEL", Writer::VideoTel, 1, "imp", Variant::Plain, true},
      {"VT-MilleNet", "PVIDEOTEL", Writer::VideoTel, 1, "imp", Variant::MilleNet, true},
      {"VideoTel bez PL", "PVIDEOTEL", Writer::VideoTel, 4, "imp", Variant::NoPolish, true},
      {"VideoTel iPKO", "PVIDEOTEL", Writer::VideoTel, 4, "imp", Variant::Ipko, true},
      {"HEUTHES-BASET", "PHEUTHES", Writer::Heuthes, 0, "imp", Variant::Plain, false},
      {"BASET-POBORY", "PHEUTHPOB", Writer::HeuthesDebits, 0, "txt", Variant::Plain, false},
      {"MTMS-CITIBANK", "PMTMSCITI", Writer::MtmsCiti, 4, "imp", Variant::Plain, false},
      {"Minibank-WBK", "PMINIBANK", Writer::Minibank, 0, "unl", Variant::Plain, false},
      {"Minibank-IBAN", "PMINI_IBAN", Writer::MinibankIban, 0, "unl", Variant::Plain, false},
      {"Minibank-UNI", "PMINI_IBAN", Writer::MinibankIban, 0, "uni", Variant::Uni, false},
      {"NetBank", "PNETBANK", Writer::NetBank, 1, "txt", Variant::Plain, true},
      {"GONIEC", "PGONIEC", Writer::Goniec, 1, "txt", Variant::Plain, false},
      {"DefCOM2000 ", "DEFCOM2", Writer::DefCom, 0, "txt", Variant::Plain, false},
      {"PKOBP-lista", "PPKOBPLI", Writer::PkoList, 0, "txt", Variant::Plain, false},
      {"BETA", "PRZELMTC", Writer::Multicash, 0, "PLI", Variant::Beta, true},
      {"BREBANK", "PRZELMTC", Writer::Multicash, 0, "BRE", Variant::Plain, true},
      {"InterBRESOK", "PRZELBREMC", Writer::BreMc, 0, "BRE", Variant::Plain, true},
      {"TERMIT", "TERMIT", Writer::Termit, 1, "TXT", Variant::Plain, false},
      {"INTEGRUM", "INTEGRUM", Writer::Integrum, 0, "CSV", Variant::Plain, false},
      {"INTEGRUM-bez PL", "INTEGRUM", Writer::Integrum, 4, "CSV", Variant::NoPolish, false},
      {"KB24", "KREDYTBANK", Writer::Kb24, 1, "CSV", Variant::Plain, false},
      {"MC-bez PL", "PRZELMTC", Writer::Multicash, 4, "PLI", Variant::Plain, true},
      {"PKOBP-płace"_cp, "PKOBPPLACE", Writer::PkoPayroll, 0, "001", Variant::Plain, false},
      {"DeutscheBank", "DEUTSCHEB", Writer::Deutsche, 5, "xml", Variant::Plain, true},
      {"WBK place   ", "PRZELWBK", Writer::WbkPayroll, 1, "TXT", Variant::Plain, true},
      {"BGŻ zagraniczny"_cp, "PRZELBGZZ", Writer::BgzForeign, 4, "PLA", Variant::Plain, false},
      {"QoR Druk", "QOREKSPORT", Writer::Qor, 0, "DTA", Variant::Plain, false},
  };
  return t;
}

// One table per process; the register windows run as threads.
std::mutex gMutex;
// Guarded by gMutex. It is empty until ABANKINIT or ABANKPUT runs; after ABANKINIT it holds at
// least the placeholder.
std::vector<BankPair> gPairs;

// Fills a list that would otherwise be empty. No name in the standards table begins with its
// standard text, so findStandard gives nothing for it.
BankPair placeholder() { return {kPlaceholderKey, kPlaceholderStandard, ""}; }

// Both fields must match exactly, including the three blanks that end the key.
bool isPlaceholder(const BankPair& p) { return p.key == kPlaceholderKey && p.standard == kPlaceholderStandard; }

// A key compared with an account's first six characters as the table holds it.
std::string key6(const std::string& key) { return text::padRight(key, 6).substr(0, 6); }

// The caller must hold gMutex, and the iterator is good only until the list changes. Both sides
// are brought to six characters, so a whole account number beginning "102010" finds the pair
// "102010".
std::vector<BankPair>::iterator findKey(const std::string& key) {
  const std::string k = key6(key);
  return std::find_if(gPairs.begin(), gPairs.end(), [&](const BankPair& p) { return key6(p.key) == k; });
}

// The pairs of the file's typed text; an old pair {key, standard} becomes
// {key, {standard, ""}}; anything else is skipped.
std::vector<BankPair> pairsOf(const Value& v) {
  std::vector<BankPair> out;
  if (!v.isArray()) return out;
  for (const Value& item : v.array()->items) {
    // A malformed item is dropped alone; the items after it are still read.
    if (!item.isArray() || item.array()->items.size() < 2 || !item.array()->items[0].isText()) continue;
    const Value& second = item.array()->items[1];
    BankPair p{item.array()->items[0].text(), "", ""};
    if (second.isText()) {
      p.standard = second.text();
    } else if (second.isArray() && !second.array()->items.empty() && second.array()->items[0].isText()) {
      p.standard = second.array()->items[0].text();
      // The folder is optional: without a text here it stays empty and the pair is kept.
      if (second.array()->items.size() > 1 && second.array()->items[1].isText())
        p.folder = second.array()->items[1].text();
    } else {
      continue;
    }
    // Equal keys are not merged. They stay in file order, and findKey answers with the first.
    out.push_back(std::move(p));
  }
  return out;
}

// Produces the nested form {key, {standard, folder}}, so a file still in the old flat form is
// converted by the next save.
Value valueOf(const std::vector<BankPair>& pairs) {
  std::vector<Value> items;
  for (const BankPair& p : pairs)
    items.push_back(Value::array({Value(p.key), Value::array({Value(p.standard), Value(p.folder)})}));
  return Value::array(std::move(items));
}

}  // namespace

std::span<const Standard> standards() { return table(); }

const Standard* findStandard(const std::string& name) {
  const std::string n = text::trim(name);
  // A blank name has to stop here, because an empty prefix would match the first row of the table.
  if (n.empty()) return nullptr;
  // The name is compared untrimmed first, as some table names end in blanks. One padded by the
  // edit box, such as "Multicash" filled to 15 characters, fails here and is found below by its
  // trimmed text. Both comparisons are case sensitive.
  for (const Standard& s : table())
    if (name == s.name) return &s;
  for (const Standard& s : table())
    if (std::string_view(s.name).starts_with(n)) return &s;
  return nullptr;
}

// The file is read and parsed into a local list before the lock is taken, so other threads keep
// working with the old list until the swap. Changes not yet written are replaced.
void ABANKINIT() {
  Value v;
  std::vector<BankPair> pairs;
  if (eval::READARRAY(session::installFile(kCfg), v)) pairs = pairsOf(v);
  if (pairs.empty()) pairs.push_back(placeholder());
  std::lock_guard lock(gMutex);
  gPairs = std::move(pairs);
}

std::vector<BankPair> bankPairs() {
  std::lock_guard lock(gMutex);
  // Before the list has been loaded the caller still gets one row, without the shared list being
  // changed.
  if (gPairs.empty()) return {placeholder()};
  return gPairs;
}

// Returns a copy of the stored name, which need not be a known standard. Nothing means that no
// pair has the key; the placeholder's own key does find its text while it is in the list.
std::optional<std::string> ABANKSCAN(const std::string& key) {
  std::lock_guard lock(gMutex);
  auto it = findKey(key);
  if (it == gPairs.end()) return std::nullopt;
  return it->standard;
}

// An empty text means the pair has no folder, while nothing means there is no pair.
std::optional<std::string> ABANKPATHSCAN(const std::string& key) {
  std::lock_guard lock(gMutex);
  auto it = findKey(key);
  if (it == gPairs.end()) return std::nullopt;
  return it->folder;
}

// ABANKSCAN takes and releases the lock itself, so this must be called without it. The result
// points into the fixed table, so it stays valid when the list changes and must not be freed.
const Standard* ABANKBLSCAN(const std::string& key) {
  std::optional<std::string> s = ABANKSCAN(key);
  return s ? findStandard(*s) : nullptr;
}

void ABANKPUT(const std::string& key, const std::string& standard, const std::string& folder) {
  std::lock_guard lock(gMutex);
  // The placeholder goes out before the search, because erasing would make an iterator found
  // earlier invalid.
  std::erase_if(gPairs, isPlaceholder);
  auto it = findKey(key);
  // A replaced pair keeps its place in the list. The key is stored as given, even if longer than
  // six characters, though only its first six are matched.
  if (it != gPairs.end())
    *it = BankPair{key, standard, folder};
  else
    gPairs.push_back(BankPair{key, standard, folder});
}

void ABANKREMOVE(const std::string& key) {
  std::lock_guard lock(gMutex);
  auto it = findKey(key);
  // An unknown key changes nothing, and the placeholder cannot be removed by its own key.
  if (it != gPairs.end() && !isPlaceholder(*it)) gPairs.erase(it);
  if (gPairs.empty()) gPairs.push_back(placeholder());
}

bool ABANKWRITE() {
  // bankPairs copies the list and releases the lock before the disk is touched, so lookups do not
  // wait for the write. If the placeholder is the only row, it is written like a pair.
  const std::string text = eval::A2S(valueOf(bankPairs()));
  return static_cast<bool>(os::writeFileAtomically(session::installFile(kCfg), text));
}

// Element i is the name of standards()[i]; the chooser in editPair relies on that.
std::vector<std::string> APODPCNV() {
  std::vector<std::string> out;
  for (const Standard& s : table()) out.emplace_back(s.name);
  return out;
}

// An account shorter than six characters comes back whole and unpadded.
std::string bankKey(const Transfer& t) { return t.payerAccount.substr(0, std::min<std::size_t>(6, t.payerAccount.size())); }

bool ISCONVER(std::span<const Transfer> records) {
  // Held for the whole loop, so that each order is checked against the same state of the list.
  std::lock_guard lock(gMutex);
  for (const Transfer& t : records) {
    // The key of a short account is not padded, while the list's keys are brought to six
    // characters, so it is passed over.
    if (t.payerAccount.size() < 6) continue;
    const std::string k = bankKey(t);
    // The placeholder does not count: a list that holds nothing else gives false.
    if (std::any_of(gPairs.begin(), gPairs.end(), [&](const BankPair& p) { return !isPlaceholder(p) && key6(p.key) == k; }))
      return true;
  }
  return false;
}

}  // namespace zux::payments

// ---------------------------------------------------------------------------
// The maintenance screen.

namespace zux::payments {

namespace {

// The standard shown right-aligned in its column.
Value rowOf(const BankPair& p) {
  // The first three elements are the pair as stored, and the edit and delete actions read them
  // back. The fourth is only for display.
  return Value::array({Value(p.key), Value(p.standard), Value(p.folder), Value(text::padLeft(text::trim(p.standard), 19))});
}

// Padding makes a shorter number six characters long, but its blanks fail the digit test.
bool sixDigits(const std::string& key) {
  return key.size() == 6 && std::all_of(key.begin(), key.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "Przypisanie standardu": the key (edited only when `newKey`), the standard
// chosen among the names, the folder. False when given up.
bool editPair(BankPair& p, bool newKey) {
  // The fields' blocks share these buffers, and p is not written until the box is accepted, so a
  // cancelled box leaves it unchanged.
  auto key = std::make_shared<std::string>(text::padRight(p.key, 6));
  auto standard = std::make_shared<std::string>(text::padRight(p.standard, 15));
  auto folder = std::make_shared<std::string>(text::padRight(p.folder, 64));
  // One block both sets and reads a field: given a text it stores it, and in either case it
  // returns the current value.
  auto slot = [](const std::shared_ptr<std::string>& s) {
    return eval::makeBlock([s](Args& a) {
      if (a.size() > 0 && a[0].isText()) *s = a[0].text();
      return Value(*s);
    });
  };
  std::vector<Value> fields;
  if (newKey) {
    auto k = ui::GETNEW(0, 0, slot(key), "BANK", "999999");
    ui::GETCARGOPREPARE(k, {}, "Numer banku: ");
    k->postBlock = eval::makeBlock([key](Args&) {
      if (sixDigits(*key)) return Value(true);
      ui::alert("Numer banku musi mieć sześć cyfr."_cp);
      return Value(false);
    });
    fields.push_back(Value(std::static_pointer_cast<eval::Object>(k)));
  } else {
    auto k = ui::GETNEW(0, 0, slot(key), "BANK", "999999");
    ui::GETCARGOPREPARE(k, {}, "Numer banku: ");
    // Refusing entry shows the key but keeps it fixed. ABANKPUT finds the pair by its key, so a
    // changed one would add a second pair instead of replacing this one.
    k->preBlock = eval::makeBlock([](Args&) { return Value(false); });
    fields.push_back(Value(std::static_pointer_cast<eval::Object>(k)));
  }
  auto chooser = eval::makeBlock([standard](Args&) {
    const std::vector<std::string> names = APODPCNV();
    int at = 1;
    // Choices count from 1, and the first is preselected when the current name is unknown.
    // Comparing addresses works because both pointers lead into the same static table.
    for (std::size_t i = 0; i < names.size(); ++i)
      if (findStandard(*standard) == &standards()[i]) at = static_cast<int>(i) + 1;
    const int chosen = ui::alertChoice("Standard", names, at);
    // Padded back to the buffer's 15 characters; a choice of 0 leaves the earlier name in place.
    if (chosen > 0) *standard = text::padRight(names[std::size_t(chosen - 1)], 15);
    return Value(chosen > 0);
  });
  auto s = ui::GETNEW(1, 0, slot(standard), "STANDARD");
  ui::GETCARGOPREPARE(s, {}, "   Standard: ", {}, nullptr, chooser);
  // A name that is no standard's opens the list (so does Tab).
  s->postBlock = eval::makeBlock([standard, chooser](Args&) {
    if (findStandard(*standard)) return Value(true);
    Args none;
    // Looked up again, because the chooser has just rewritten the shared text.
    return Value(chooser->call(none).logical() && findStandard(*standard));
  });
  fields.push_back(Value(std::static_pointer_cast<eval::Object>(s)));
  auto f = ui::GETNEW(2, 0, slot(folder), "KATALOG", "@S40");
  ui::GETCARGOPREPARE(f, {}, "Domyślny katalog eksportu: "_cp);
  fields.push_back(Value(std::static_pointer_cast<eval::Object>(f)));
  ui::AlertRequest q;
  q.text = "Przypisanie standardu";
  q.options = Value::array(std::move(fields));
  q.align = 2;
  if (ui::alertBox(q) == 0) return false;
  p.key = *key;
  const Standard* chosen = findStandard(*standard);
  // Checked once more after the box closes, so that no pair leaves here without a known standard
  // or, when new, a six-digit key.
  if (!chosen || (newKey && !sixDigits(p.key))) return false;
  // The table's full name replaces what was typed: "Solo" passes the prefix search and is stored
  // as "SoloCorporate".
  p.standard = chosen->name;
  p.folder = text::trim(*folder);
  return true;
}

}  // namespace

void ABANKEWID() {
  auto rows = std::make_shared<Value>();
  auto refill = [rows]() {
    std::vector<Value> items;
    for (const BankPair& p : bankPairs()) items.push_back(rowOf(p));
    *rows = Value::array(std::move(items));
  };
  refill();
  // The copy that Esc restores; it must be taken before the first edit.
  const std::vector<BankPair> before = bankPairs();
  Value aRows = *rows;
  auto shown = aRows.array();
  // Refills the existing array instead of making a new one, since rowAt reads its rows from this
  // same object.
  auto reshow = [shown]() {
    shown->items.clear();
    for (const BankPair& p : bankPairs()) shown->items.push_back(rowOf(p));
  };
  // Row numbers count from 1; a missing or out-of-range one gives null. The pointer is good only
  // until reshow clears the rows, so the actions finish reading it first.
  auto rowAt = [shown](Args& a) -> const eval::Array* {
    const long at = a.size() > 0 && a[0].isNumber() ? long(a[0].number()) : 0;
    if (at < 1 || at > long(shown->items.size())) return nullptr;
    return shown->items[std::size_t(at - 1)].array().get();
  };
  Value ins(eval::makeBlock([reshow](Args&) {
    BankPair p;
    if (!editPair(p, true)) return Value();
    // An existing pair is overwritten only on the first answer; with another result the list stays
    // as it was.
    if (std::optional<std::string> had = ABANKSCAN(p.key); had && p.key != kPlaceholderKey) {
      if (ui::alert("Bank o numerze: " + p.key + " ma już przypisany standard;"_cp + "standard konwersji: " + *had +
                        ".;" + "Kontynuacja spowoduje zastąpienie dotychczasowego;"_cp + "standardu nowym.",
                    {"Zastąpienie"_cp, "Rezygnacja"}) != 1)
        return Value();
    }
    ABANKPUT(p.key, p.standard, p.folder);
    reshow();
    return Value();
  }));
  Value del(eval::makeBlock([reshow, rowAt](Args& a) {
    if (const eval::Array* r = rowAt(a)) ABANKREMOVE(r->items[0].text());
    reshow();
    return Value();
  }));
  Value change(eval::makeBlock([reshow, rowAt](Args& a) {
    const eval::Array* r = rowAt(a);
    // The placeholder cannot be edited; it disappears when a first pair is added.
    if (!r || r->items[0].text() == kPlaceholderKey) return Value();
    // Takes the stored name from the second element, not the padded display copy in the fourth.
    BankPair p{r->items[0].text(), r->items[1].text(), r->items[2].text()};
    if (editPair(p, false)) ABANKPUT(p.key, p.standard, p.folder);
    reshow();
    return Value();
  }));
  // The column numbers count row elements from 1, so the standard is shown from element 4, the
  // right-aligned copy 19 characters wide.
  Value cols = Value::array({Value::array({Value("Bank"), Value("1"), Value("@X")}),
                             Value::array({Value("Standard"), Value("4"), Value("@X"), Value(false), Value(false), Value(19)}),
                             Value::array({Value("Katalog"), Value("3"), Value("@S50"), Value(false), Value(false),
                                           Value(50)})});
  Value titles = Value::array(
      {Value("Standardy konwersji"), Value(""),
       Value("Ins-dopisanie Del-usunięcie Alt+P-zmiana   Enter-wyjście z zapisem"_cp)});
  Value keys = Value::array({Value::array({Value(con::K_INS), ins}), Value::array({Value(con::K_DEL), del}),
                             Value::array({Value(con::K_ALT_P), change})});
  const long chosen = ui::TAVOABROWSE(Value(), Value(), Value(), Value(), cols, Value(), titles, aRows, 0, Value(), keys);
  if (chosen == 0) {
    // Esc gives the changes up.
    std::lock_guard lock(gMutex);
    // The whole list goes back to the copy; the screen has not written the file at this point. The
    // lock ends with this branch, because ABANKWRITE below takes it again through bankPairs.
    gPairs = before;
    return;
  }
  // If the write fails, the edits still apply in memory.
  if (!ABANKWRITE()) ui::alert("Nie powiodło się zapisanie aktualnych;ustawień standardów konwersji,"_cp);
}

}  // namespace zux::payments

namespace zux::payments {

namespace {

// Elements that are not arrays are dropped, and a value that is no array gives an empty list, for
// which ISCONVER answers false.
std::vector<Transfer> recordsOf(const Value& v) {
  std::vector<Transfer> out;
  if (v.isArray())
    for (const Value& r : v.array()->items)
      if (r.isArray()) out.push_back(Transfer::fromArray(r));
  return out;
}

// A missing argument and one that is not a text both count as empty.
std::string textArg(Args& a, std::size_t i) { return a.size() > i && a[i].isText() ? a[i].text() : std::string(); }

// Keeps "no pair" apart from an empty text: the first becomes an empty Value, the second a text.
Value optionalText(const std::optional<std::string>& s) { return s ? Value(*s) : Value(); }

constexpr eval::FnRow kStandardFunctions[] = {
    {"ABANKINIT", [](Args&) { ABANKINIT(); return Value(); }},
    {"ABANKSCAN", [](Args& a) { return optionalText(ABANKSCAN(textArg(a, 0))); }},
    {"ABANKPATHSCAN", [](Args& a) { return optionalText(ABANKPATHSCAN(textArg(a, 0))); }},
    {"ABANKPUT",
     [](Args& a) {
       // Accepts {standard, folder} as the file holds it, or a plain name. The plain name leaves
       // the folder empty, also when it replaces a pair that had one.
       std::string standard, folder;
       if (a.size() > 1 && a[1].isArray()) {
         const auto& v = a[1].array()->items;
         if (!v.empty() && v[0].isText()) standard = v[0].text();
         if (v.size() > 1 && v[1].isText()) folder = v[1].text();
       } else {
         standard = textArg(a, 1);
       }
       ABANKPUT(textArg(a, 0), standard, folder);
       return Value();
     }},
    {"ABANKREMOVE", [](Args& a) { ABANKREMOVE(textArg(a, 0)); return Value(); }},
    {"ABANKWRITE", [](Args&) { return Value(ABANKWRITE()); }},
    {"APODPCNV",
     [](Args&) {
       std::vector<Value> names;
       for (const std::string& n : APODPCNV()) names.emplace_back(n);
       return Value::array(std::move(names));
     }},
    {"ISCONVER", [](Args& a) { return Value(ISCONVER(recordsOf(a.size() > 0 ? a[0] : Value()))); }},
    {"ABANKEWID", [](Args&) { ABANKEWID(); return Value(); }},
};

}  // namespace

// Only makes the names known; the list itself is loaded by ABANKINIT.
void registerStandardFunctions() { eval::registerFunctions(kStandardFunctions); }

}  // namespace zux::payments
