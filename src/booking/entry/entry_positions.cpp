#include "booking/entry/entry_positions.hpp"

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>

#include "booking/entry/lines_internal.hpp"
#include "data/account_code.hpp"
#include "data/audit.hpp"
#include "data/frontend.hpp"
#include "data/locks.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/crash.hpp"
#include "platform/os/files.hpp"
#include "platform/os/scope_guard.hpp"
#include "platform/xbase/area.hpp"
#include "platform/xbase/dbf.hpp"

namespace zux::booking {

using eval::Value;
using namespace zux::literals;

using entry::docText;
using entry::fieldWidth;
using entry::Place;
using entry::TableLock;

namespace {

constexpr double kAmountLimit = 1e14;
constexpr int kLastFirstKolPoz = 9995;
constexpr long kLastNrPoz = 999999;

// One line record of a position as the layout rules read it.
struct Line {
  uint32_t recno = 0;
  long nrPoz = 0;
  int kol = 0, kolp = 0;
  char str = ' ';
  std::string konto, konto4;
  bool k = false;
};

Line readLine(xbase::Area& a) {
  Line l;
  l.recno = a.recno();
  l.nrPoz = long(a.get("NR_POZ").number());
  l.kol = int(a.get("KOL_POZ").number());
  l.kolp = int(a.get("KOL_POZP").number());
  std::string s = a.get("STR").text();
  l.str = s.empty() ? ' ' : s[0];
  l.konto = text::rtrim(a.get("KONTO").text());
  l.konto4 = text::rtrim(a.get("KONTO4").text());
  l.k = text::trim(a.get("RODZ_POZ").text()) == "K";
  return l;
}

// The live records of a document in order 1 from the first with the key prefix;
// `nrPoz` < 0: every position of the document.
std::vector<Line> documentLines(xbase::Area& a, const std::string& nrdow, long nrPoz = -1) {
  Place keep(a);
  a.setOrder(1);
  std::string doc = docText(a, nrdow);
  std::string key = nrPoz < 0 ? doc : doc + eval::strNumber(double(nrPoz), 6, 0);
  std::vector<Line> out;
  for (a.seek(Value(key), true); !a.eof(); a.skip()) {
    if (a.get("NRDOW").text() != doc) break;
    if (nrPoz >= 0 && long(a.get("NR_POZ").number()) != nrPoz) break;
    out.push_back(readLine(a));
  }
  return out;
}

std::vector<Line> positionLines(xbase::Area& a, const std::string& nrdow, long nrPoz) {
  return documentLines(a, nrdow, nrPoz);
}

bool costFirst(const Line& l) { return l.str == 'W' && l.k && !l.konto4.empty(); }

void removeRecord(xbase::Area& a, uint32_t recno) {
  a.goTo(recno);
  data::REMOVEREC(false, false, true);
}

}  // namespace

std::string account490() { return data::AccountCode::stored("490").ledger(); }

LoadedPosition WEZ_1POZ(xbase::Area& lines, uint32_t recno) {
  lines.goTo(recno);
  LoadedPosition p;
  p.nrdow = lines.get("NRDOW").text();
  p.nrPoz = long(lines.get("NR_POZ").number());
  Line at = readLine(lines);
  std::vector<Line> all = positionLines(lines, p.nrdow, p.nrPoz);
  std::size_t i = 0;
  while (i < all.size() && all[i].recno != recno) ++i;
  lines.goTo(recno);

  if (at.k && i < all.size()) {
    std::optional<std::size_t> first;
    for (std::size_t back = 0; back <= 4 && back <= i; ++back)
      if (costFirst(all[i - back])) {
        first = i - back;
        break;
      }
    if (!first) {
      data::alert("Nieprawidłowe dane-brak konta kosztowego "_cp);
    } else {
      const Line& f = all[*first];
      p.cost = true;
      p.first = f.recno;
      p.kolPoz = f.kol;
      p.debit = f.konto;
      p.konto4 = f.konto4;
      auto broken = [&](const std::string& member) {
        data::alert("UWAGA ! Nieprawidłowy zapis tej pozycji w zbiorze ("_cp + member + ") !; Należy ją wykasować !"_cp);
        p.sound = false;
        p.lrec = int(p.members.size());
        lines.goTo(recno);
        return p;
      };
      auto next = [&](std::size_t n) -> const Line* { return *first + n < all.size() ? &all[*first + n] : nullptr; };
      const Line* second = next(1);
      if (!second || second->str != 'W' || !second->k || second->konto != f.konto4 || second->kol != f.kol + 1)
        return broken("2-gi człon"_cp);
      p.members.push_back(second->recno);
      const Line* third = next(2);
      if (!third || third->konto.rfind("490", 0) != 0 || third->str != 'M' || !third->k || third->kol != f.kol + 2)
        return broken("3-ci człon"_cp);
      p.members.push_back(third->recno);
      const Line* fourth = next(3);
      if (fourth && fourth->k && !costFirst(*fourth)) {
        if (fourth->str != 'M' || fourth->kol != f.kol + 3) return broken("4-ty człon"_cp);
        p.members.push_back(fourth->recno);
        p.partner = fourth->recno;
        p.credit = fourth->konto;
      }
      p.lrec = int(p.members.size());
      lines.goTo(p.first);
      return p;
    }
  }

  // One record and its partner; a credit with a partner loads the debit.
  p.first = at.recno;
  p.kolPoz = at.kol;
  const Line* partner = nullptr;
  if (at.kolp)
    for (const Line& l : all)
      if (l.kol == at.kolp && l.recno != at.recno) partner = &l;
  if (at.str == 'M') {
    p.credit = at.konto;
    if (partner) {
      p.debit = partner->konto;
      p.partner = at.recno;
      p.first = partner->recno;
      p.kolPoz = partner->kol;
    }
  } else {
    p.debit = at.konto;
    if (partner) {
      p.credit = partner->konto;
      p.partner = partner->recno;
    }
  }
  p.lrec = p.partner ? 1 : 0;
  lines.goTo(p.first);
  return p;
}

namespace {

// The note of a change of a position, beside the lines: written and synced
// before the first write and removed after the last, so that a program killed
// in between leaves it for the next opening of the package. One note at a
// time: every change holds the lock of the whole lines table.
//   deletion "K <NR_POZ> <records...>\n" then the document number as NRDOW holds
//            it (any bytes, to the end); finished by the opening.
//   save     "Z <count before> <NR_POZ>\n" the document number "\n", then one
//            line per record touched: "<record> <deleted 0/1> <fields' bytes in hex>";
//            rolled back by the opening.
constexpr const char* kPositionNote = "POZYCJA.ZUX";

std::string positionNotePath(xbase::Area& lines) {
  return (std::filesystem::path(lines.path()).parent_path() / kPositionNote).string();
}

bool writePositionNote(const std::string& path, const std::string& text, const std::string& notDone) {
  if (os::writeFileAtomically(path, text)) return true;
  data::alert("Nie można zapisać zbioru "_cp + path + notDone);
  return false;
}

// Removes the note once every write of the change is committed.
void removePositionNote(xbase::Area& lines, const std::string& path) {
  lines.commit();
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}

struct DeletionNote {
  std::string nrdow;
  long nrPoz = 0;
  std::vector<uint32_t> records;
};

std::string noteText(const DeletionNote& note) {
  std::string text = "K " + std::to_string(note.nrPoz);
  for (uint32_t r : note.records) text += " " + std::to_string(r);
  return text + "\n" + note.nrdow;
}

std::optional<DeletionNote> readDeletionNote(const std::string& text) {
  const std::size_t end = text.find('\n');
  if (end == std::string::npos) return std::nullopt;
  std::istringstream in(text.substr(0, end));
  DeletionNote note;
  std::string kind;
  if (!(in >> kind >> note.nrPoz) || kind != "K") return std::nullopt;
  for (uint32_t r; in >> r;) note.records.push_back(r);
  note.nrdow = text.substr(end + 1);
  return note;
}

constexpr char kHex[] = "0123456789ABCDEF";

// `fresh`: a blank record appended for the save (0: none), noted as the deleted
// record it is to become again when the save is rolled back.
std::string saveNoteText(xbase::Area& lines, const std::string& doc, long nrPoz, std::vector<uint32_t> records,
                         uint32_t fresh = 0) {
  std::sort(records.begin(), records.end());
  records.erase(std::unique(records.begin(), records.end()), records.end());
  Place keep(lines);
  const uint32_t count = lines.recCount();
  std::string text = "Z " + std::to_string(count) + " " + std::to_string(nrPoz) + "\n" + doc + "\n";
  for (uint32_t r : records) {
    if (r == 0 || r > count) continue;
    lines.goTo(r);
    text += std::to_string(r) + (lines.deleted() || r == fresh ? " 1 " : " 0 ");
    for (int pos = 1; pos <= lines.fieldCount(); ++pos)
      for (unsigned char c : lines.raw(pos)) {
        text += kHex[c >> 4];
        text += kHex[c & 15];
      }
    text += "\n";
  }
  return text;
}

// Rolls back a save the note describes; the lines table is locked by the
// caller. A record appended past the noted count goes when it is blank or holds
// the noted position (another station's later appends stay); a noted record gets
// its old bytes back. False when the note is not a save's.
bool rollBackSave(xbase::Area& lines, const std::string& text) {
  std::istringstream in(text);
  std::string kind, doc;
  uint32_t count = 0;
  long nrPoz = 0;
  if (!(in >> kind >> count >> nrPoz) || kind != "Z") return false;
  in.get();
  if (!std::getline(in, doc)) return false;
  const xbase::Structure fields = lines.structure();
  for (uint32_t r = lines.recCount(); r > count; --r) {
    lines.goTo(r);
    const std::string nrdow = lines.get("NRDOW").text();
    const bool ours = nrdow == doc && long(lines.get("NR_POZ").number()) == nrPoz;
    if (!lines.deleted() && (ours || text::trim(nrdow).empty())) removeRecord(lines, r);
  }
  uint32_t r = 0;
  int wasDeleted = 0;
  for (std::string hex; in >> r >> wasDeleted >> hex;) {
    if (r == 0 || r > lines.recCount()) continue;
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
      bytes += char(std::stoi(hex.substr(i, 2), nullptr, 16));
    lines.goTo(r);
    std::size_t offset = 0;
    for (std::size_t i = 0; i < fields.size(); ++i) {
      const xbase::FieldDef& f = fields[i];
      const xbase::Field field{f.name, f.type, f.width, f.decimals, 0};
      if (f.type != 'M' && offset + std::size_t(f.width) <= bytes.size())
        lines.put(int(i + 1), xbase::decodeField(field, bytes.data() + offset));
      offset += std::size_t(f.width);
    }
    if (wasDeleted) lines.deleteRecord();
    else if (lines.deleted()) lines.recall();
    lines.commit();
  }
  return true;
}

// Removes the note's records that still hold its position; the lines table is
// locked by the caller.
void removeNoted(xbase::Area& lines, const DeletionNote& note) {
  bool first = true;
  for (uint32_t r : note.records) {
    if (r == 0 || r > lines.recCount()) continue;
    lines.goTo(r);
    if (lines.deleted() || lines.get("NRDOW").text() != note.nrdow || long(lines.get("NR_POZ").number()) != note.nrPoz)
      continue;
    std::optional<data::AuditSnapshot> snapshot;
    data::REJZMIA_START(snapshot, 'K');
    if (snapshot) data::REJZMIA_ZAP({}, 'K');
    removeRecord(lines, r);
    lines.commit();
    if (first) os::crashPoint("position_delete.inside");
    first = false;
  }
}

}  // namespace

SaveResult PACZ_BREPLACE(xbase::Area& lines, const PositionValues& v, const std::optional<LoadedPosition>& changing,
                         uint32_t blank) {
  SaveResult result;
  if (v.amount > kAmountLimit || v.amount < -kAmountLimit) {
    data::alert("Wartość pozycji przekracza 100 000 000 000 000,00 !"_cp);
    return result;
  }
  const bool hasD = !text::trim(v.debit).empty();
  const bool hasC = !text::trim(v.credit).empty();
  if (!hasD && !hasC) {
    data::alert("Niewypełnione konto !"_cp);
    return result;
  }
  const long nrPoz = std::min(v.nrPoz, kLastNrPoz);
  const std::string doc = docText(lines, v.nrdow);

  TableLock lock(lines);
  if (!lock.held()) return result;

  std::vector<uint32_t> memberRecs;
  if (changing) {
    memberRecs.push_back(changing->first);
    if (changing->partner) memberRecs.push_back(changing->partner);
    for (uint32_t r : changing->members) memberRecs.push_back(r);
  }
  auto isMember = [&](uint32_t r) { return std::find(memberRecs.begin(), memberRecs.end(), r) != memberRecs.end(); };

  std::vector<Line> others;
  for (const Line& l : positionLines(lines, doc, nrPoz))
    if (!isMember(l.recno) && l.recno != blank) others.push_back(l);

  const bool keepsNumber = changing && changing->nrdow == doc && changing->nrPoz == nrPoz;
  int k = 1;
  if (keepsNumber) {
    k = changing->kolPoz;
  } else {
    for (const Line& l : others) k = std::max(k, l.kol + 1);
  }
  if (!keepsNumber && k > kLastFirstKolPoz) {
    data::alert(
        "Za duży nr kolejny w ramach pozycji!- skasuj tą pozycję;(UWAGA-od 1 do 4 podpozycji!); i wprowadź z innym "_cp
        "nr-em!;Zwróć uwagę, że nr podpozycji (za znakiem \"/\");nie może się powtarzać w ramach jednego nr-u pozycji."_cp);
    return result;
  }

  // Every record the save may touch keeps its old bytes in the note, and the
  // records appended are those past today's count: a killed save is rolled back
  // whole at the next opening.
  std::vector<uint32_t> touched = memberRecs;
  for (const Line& l : others) touched.push_back(l.recno);
  if (blank) touched.push_back(blank);
  const std::string note = positionNotePath(lines);
  const std::string noted = saveNoteText(lines, doc, nrPoz, touched, blank);
  if (!writePositionNote(note, noted, ". Pozycja nie została zapisana."_cp)) return result;
  os::crashPoint("position_save.noted");
  // A save stopped half-way (no room for a record, a failed write) is taken
  // back at once; the note stays for the next opening if even that fails.
  os::ScopeGuard takeBack([&] {
    try {
      rollBackSave(lines, noted);
      removePositionNote(lines, note);
    } catch (...) {
    }
  });

  const bool former = changing && changing->cost && !v.cost;
  // The records of the position after the save: role, record (0: appended), KOL_POZ.
  enum class Role { Debit, Credit, Class4, Account490 };
  struct Member {
    Role role;
    uint32_t recno;
    int kol;
  };
  std::vector<Member> out;
  std::vector<uint32_t> removed;
  uint32_t primaryRec = changing ? changing->first : blank;
  // A credit partner of the changed position: its fourth record or its pair.
  uint32_t secondaryRec = changing ? changing->partner : 0;
  out.push_back({hasD ? Role::Debit : Role::Credit, primaryRec, k});
  if (hasD && hasC) {
    out.push_back({Role::Credit, secondaryRec, k + ((v.cost || former) ? 3 : 1)});
  } else if (secondaryRec) {
    removed.push_back(secondaryRec);
  }
  bool missing490 = false;
  if (v.cost) {
    bool wasCost = changing && changing->cost;
    uint32_t c4 = wasCost && changing->members.size() > 0 ? changing->members[0] : 0;
    uint32_t c490 = wasCost && changing->members.size() > 1 ? changing->members[1] : 0;
    out.push_back({Role::Class4, c4, k + 1});
    if (wasCost && !c490) missing490 = true;
    else out.push_back({Role::Account490, c490, k + 2});
  }
  // A former cost position keeps its class-4 and "490" records as they are.

  // Places taken by other records of the position move up by one, from the
  // lowest place a new record needs; links to moved records follow them.
  std::vector<int> newPlaces;
  for (const Member& m : out)
    if (!m.recno) newPlaces.push_back(m.kol);
  std::sort(newPlaces.begin(), newPlaces.end());
  bool moved = false;
  for (int place : newPlaces) {
    bool taken = std::any_of(others.begin(), others.end(), [&](const Line& l) { return l.kol == place; });
    if (!taken) continue;
    moved = true;
    for (Line& l : others) {
      if (l.kol >= place) ++l.kol;
      if (l.kolp >= place) ++l.kolp;
    }
  }
  if (moved) {
    // Every new value is known before the first write, and each record is
    // written by its number.
    std::vector<Line> before = positionLines(lines, doc, nrPoz);
    std::map<uint32_t, Line> old;
    for (const Line& l : before) old[l.recno] = l;
    for (auto it = others.rbegin(); it != others.rend(); ++it) {
      const Line& was = old[it->recno];
      if (was.kol == it->kol && was.kolp == it->kolp) continue;
      lines.goTo(it->recno);
      lines.put("KOL_POZ", Value(std::min(it->kol, 9999)));
      lines.put("KOL_POZP", Value(it->kolp));
      lines.commit();
    }
  }
  for (uint32_t r : removed) removeRecord(lines, r);

  int creditKol = 0, debitKol = 0;
  for (const Member& m : out) {
    if (m.role == Role::Credit) creditKol = m.kol;
    if (m.role == Role::Debit) debitKol = m.kol;
  }
  const std::string a490 = account490();
  for (Member& m : out) {
    if (m.recno) {
      lines.goTo(m.recno);
    } else if (!data::ADDREC(false, true)) {
      data::alert("Pozycja nie została zapisana w całości: brak miejsca na rekord."_cp);
      return result;
    }
    m.recno = lines.recno();
    lines.put("NRDOW", Value(doc));
    lines.put("NR_POZ", Value(nrPoz));
    lines.put("KOL_POZ", Value(std::min(m.kol, 9999)));
    lines.put("WARTOSC", Value(v.amount));
    lines.put("FAKTURA", Value(v.faktura));
    lines.put("DOSTAWA", Value(v.dostawa));
    lines.put("TRESC", Value(v.tresc));
    lines.put("DATA_OP", Value(v.dataOp));
    lines.put("DATA_K", Value(v.dataK));
    lines.put("DATA_DOW", Value(v.dataDow));
    lines.put("DZIENNIK", Value(v.journal));
    lines.put("NR_UZYTK", Value(v.user));
    lines.put("DAT_ZMIANA", Value(v.changed));
    lines.put("RODZ_POZ", Value(v.cost ? "K" : " "));
    switch (m.role) {
      case Role::Debit:
        lines.put("STR", Value("W"));
        lines.put("KONTO", Value(v.debit));
        lines.put("KONTO4", Value(v.cost ? v.konto4 : std::string()));
        lines.put("KOL_POZP", Value(creditKol));
        break;
      case Role::Credit:
        lines.put("STR", Value("M"));
        lines.put("KONTO", Value(v.credit));
        lines.put("KONTO4", Value(""));
        lines.put("KOL_POZP", Value(debitKol));
        break;
      case Role::Class4:
        lines.put("STR", Value("W"));
        lines.put("KONTO", Value(v.konto4));
        lines.put("KONTO4", Value(""));
        lines.put("KOL_POZP", Value(0));
        break;
      case Role::Account490:
        lines.put("STR", Value("M"));
        lines.put("KONTO", Value(a490));
        lines.put("KONTO4", Value(""));
        lines.put("KOL_POZP", Value(0));
        break;
    }
    lines.commit();
    if (&m == &out.front()) os::crashPoint("position_save.inside");
  }
  takeBack.dismiss();
  removePositionNote(lines, note);
  if (missing490) data::alert("Uwaga.Brak pozycji z kontem \"490\" !"_cp);
  result.saved = true;
  result.stand = (v.cost || changing) ? out.front().recno : out.back().recno;
  lines.goTo(result.stand);
  return result;
}

bool prepareAppend(xbase::Area& lines, const PositionValues& v) {
  entry::Selection selected(lines);
  if (!data::LOCKFILE(true)) return false;
  // The note of a save that has written nothing yet: the records past today's
  // count that are blank or hold the position go when it is rolled back.
  const std::string doc = docText(lines, v.nrdow);
  if (!writePositionNote(positionNotePath(lines), saveNoteText(lines, doc, std::min(v.nrPoz, kLastNrPoz), {}),
                         ". Pozycja nie została zapisana."_cp)) {
    lines.unlock(0);
    return false;
  }
  os::crashPoint("position_add.noted");
  return true;
}

void abandonAppend(xbase::Area& lines, uint32_t blank) {
  TableLock lock(lines);
  if (!lock.held()) return;
  Place keep(lines);
  if (blank && blank <= lines.recCount()) {
    lines.goTo(blank);
    if (!lines.deleted() && text::trim(lines.get("NRDOW").text()).empty()) removeRecord(lines, blank);
  }
  // The blank record is gone before the note that would take it out.
  removePositionNote(lines, positionNotePath(lines));
}

std::vector<uint32_t> positionRecords(const LoadedPosition& p) {
  std::vector<uint32_t> out = p.members;
  if (!p.cost && p.partner) out.push_back(p.partner);
  out.push_back(p.first);
  return out;
}

bool deletePosition(xbase::Area& lines, const LoadedPosition& p) {
  TableLock lock(lines);
  if (!lock.held()) return false;
  lines.goTo(p.first);
  if (lines.eof() || lines.deleted() || lines.get("NRDOW").text() != p.nrdow ||
      long(lines.get("NR_POZ").number()) != p.nrPoz) {
    data::alert("Pozycja już została skasowana z innego stanowiska."_cp);
    return false;
  }
  const DeletionNote note{p.nrdow, p.nrPoz, positionRecords(p)};
  const std::string path = positionNotePath(lines);
  if (!writePositionNote(path, noteText(note), ". Pozycja nie została skasowana."_cp)) return false;
  removeNoted(lines, note);
  removePositionNote(lines, path);
  lines.goTo(p.first);
  return true;
}

bool finishPositionChange(xbase::Area& lines) {
  const std::string path = positionNotePath(lines);
  std::error_code missing;
  if (!std::filesystem::exists(path, missing)) return true;
  // A station changing a position holds the table's lock from its note to the
  // note's removal: only a note found under that lock was left by a change
  // killed half way. One read before it may be a live change's, finished since.
  TableLock lock(lines);
  if (!lock.held()) return false;
  if (!std::filesystem::exists(path, missing)) return true;
  std::optional<std::string> text = os::readWholeFile(path);
  if (text && !text->empty()) {
    Place keep(lines);
    if (!rollBackSave(lines, *text))
      if (std::optional<DeletionNote> note = readDeletionNote(*text)) removeNoted(lines, *note);
  }
  removePositionNote(lines, path);
  return true;
}

long lastPositionNumber(xbase::Area& lines, const std::string& nrdow) {
  long last = 0;
  for (const Line& l : documentLines(lines, nrdow)) last = std::max(last, l.nrPoz);
  return last;
}

bool renumberPositions(xbase::Area& lines, const std::string& nrdow, long from, long step) {
  // New numbers of every record first, in the document's order.
  std::vector<std::pair<uint32_t, long>> renumbered;
  {
    Place keep(lines);
    lines.setOrder(1);
    std::string doc = docText(lines, nrdow);
    long previousOld = -1, current = from - step;
    for (lines.seek(Value(doc), true); !lines.eof() && lines.get("NRDOW").text() == doc; lines.skip()) {
      long old = long(lines.get("NR_POZ").number());
      if (old != previousOld) {
        current += step;
        previousOld = old;
      }
      renumbered.emplace_back(lines.recno(), current);
    }
    if (!renumbered.empty() && renumbered.back().second > kLastNrPoz) {
      data::alert("Zbyt wiele pozycji do przenumerowania lub;zbyt wysoki numer początkowy."_cp);
      return false;
    }
  }
  TableLock lock(lines);
  if (!lock.held()) return false;
  Place keep(lines);
  for (const auto& [recno, nr] : renumbered) {
    lines.goTo(recno);
    lines.put("NR_POZ", Value(nr));
    lines.commit();
  }
  return true;
}

}  // namespace zux::booking
