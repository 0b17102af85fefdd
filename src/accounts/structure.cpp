/*
 * Builds the pictures that split an account code into its parts, applies them to codes and stores
 * them in the plan. A picture comes from the account's segments or, when it has none, from the
 * default structure. Storing goes from an appended or current plan record through RP_PL, which
 * holds the file lock, to ZMIEN_STRUKT, which may write to many records. Lookups keep the position
 * and order of the tables they move through, since registers may be browsing the same areas.
 */
#include "accounts/structure.hpp"

#include <algorithm>

#include "accounts/places.hpp"
#include "accounts/plan_changes.hpp"
#include "accounts/settings.hpp"
#include "data/locks.hpp"
#include "platform/console/console.hpp"
#include "platform/console/keys.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"

namespace zux::accounts {

using eval::Value;
using text::padRight;
using text::rtrim;
using text::trim;

// ---------------------------------------------------------------------------
// Pictures.

std::string FORMKONTO(std::array<int, 5> positions, int width, char fill) {
  return data::splitPicture(positions, width, fill);
}

DefaultStructure UNI_STRU() { return data::defaultStructure(); }

// Cuts three characters, the length of the "@R " prefix, so the result has the same bare form as
// ROB_PICT without its prefix.
std::string defaultPicture() { return UNI_STRU().picture.substr(3); }

// With a synthetic part of 3 and segments of 2 and 4 the result is "###-##-####". Starts are not
// used, so the segments must come in order; negative lengths count as 0.
std::string ROB_PICT(bool prefix, const std::vector<Segment>& segments) {
  std::string s(std::size_t(std::max(settings::MEMSYNT(), 0)), '#');
  for (const Segment& seg : segments) s += "-" + std::string(std::size_t(std::max(seg.length, 0)), '#');
  return prefix ? "@R " + s : s;
}

std::string ROB_STRUKT(const std::string& synthetic) {
  std::vector<Segment> segments = segmentsOf(synthetic);
  return segments.empty() ? defaultPicture() : ROB_PICT(false, segments);
}

// Cuts the picture to the wanted number of code positions, not counting separators. For
// "###-##-####" and 5, the fifth position ends at "###-##", and 5 is returned. A picture too short
// for the length is first replaced by the default one, so the result can be below the length only
// if that is short as well.
int MOD_DLSTRUK(std::string& picture, const std::string& defaultPic, int length) {
  if (length > codeLength(picture)) picture = defaultPic;
  int count = 0;
  std::size_t end = 0;
  for (std::size_t i = 0; i < picture.size() && count < length; ++i) {
    if (picture[i] == '-' || picture[i] == ' ') continue;
    ++count;
    end = i + 1;
  }
  // The four extra characters leave room for the separators between five parts.
  picture = padRight(picture.substr(0, end), settings::DL_K() + 4);
  return count;
}

AccountMask PIS_PICT(const std::string& account) { return data::accountPicture(account); }

std::string RYS_PICT(const std::string& structure, bool trimmed, int width) {
  return "@R " + (trimmed ? trim(structure) : padRight(structure, width + 4));
}

// Looks up ever longer beginnings of the account: for "20101" with a synthetic length of 3 it
// seeks "2", "20" and "201". It answers at the synthetic length, or sooner if the code found is no
// longer than the part sought, by whether TYP_K begins with "R". A beginning not in the plan gives
// false.
bool SPR_KR(int start, const std::string& account) {
  xbase::Area* plan = planTable();
  if (!plan) return false;
  PlaceGuard guard;
  guard.keep(*plan).setOrder(1);
  const int synt = settings::MEMSYNT();
  for (int n = std::max(start, 1);; ++n) {
    if (!plan->seek(Value(account.substr(0, std::size_t(n))))) return false;
    const bool settlement = fieldText(*plan, "TYP_K").substr(0, 1) == "R";
    if (n == synt || int(trim(fieldText(*plan, "KONTO")).size()) <= n) return settlement;
  }
}

// Inserts separators where the synthetic account's structure has them. With "###-##-##", "2010112"
// gives "201", then "01", and the remaining "12" follows the loop, making "201-01-12". A code that
// ends early, such as "201", gets no trailing separators.
bool KZ_KRES(std::string& account) {
  xbase::Area* plan = planTable();
  if (!plan) return false;
  PlaceGuard guard;
  guard.keep(*plan).setOrder(1);
  const std::string synthetic = account.substr(0, std::size_t(std::max(settings::MEMSYNT(), 0)));
  if (synthetic.empty() || !plan->seek(Value(synthetic))) return false;
  const std::string strukt = trim(fieldText(*plan, "STRUKT"));
  std::string result, rest = account;
  std::size_t count = 0;
  auto append = [&result](const std::string& part) { result += (result.empty() ? "" : "-") + part; };
  for (char c : strukt) {
    if (c != '-') {
      ++count;
      continue;
    }
    append(rest.substr(0, std::min(count, rest.size())));
    rest = rest.substr(std::min(count, rest.size()));
    count = 0;
    if (trim(rest).empty()) break;
  }
  // The part after the last separator, and beyond it whatever the code carries.
  if (!trim(rest).empty()) {
    // Characters beyond the structure are kept rather than lost, so a code longer than its picture
    // stays recognisable.
    const bool longer = significantBeyond(rest, int(count));
    append(longer ? rtrim(rest) : rtrim(rest.substr(0, std::min(count, rest.size()))));
  }
  // Padded, never cut: the separators may make it longer than a code.
  if (int(result.size()) < settings::DL_K()) result = padRight(result, settings::DL_K());
  account = result;
  return true;
}

// ---------------------------------------------------------------------------
// Storing structures.

void ZMIEN_STRUKT(const PlanValues& v, bool kindToAll) {
  xbase::Area* plan = openTable("DEFPLK");
  if (!plan || plan->eof()) return;
  const std::string code = trim(v.code);
  if (kindToAll && v.kind) setOnCodesBeginning(*plan, code, "TYP_K", *v.kind);
  std::string picture = v.picture;
  // Without a length the full code width is asked for, so a picture with fewer positions gives way
  // to the default.
  MOD_DLSTRUK(picture, defaultPicture(), v.length.value_or(settings::DL_K()));
  const int synt = settings::MEMSYNT();
  // A synthetic account sets the structure for every code beginning with it; a longer code takes
  // over its synthetic account's structure below.
  if (int(code.size()) == synt) {
    setOnCodesBeginning(*plan, code, "STRUKT", picture);
    return;
  }
  const uint32_t current = plan->recno();
  const int order = plan->order();
  plan->setOrder(1);
  // The found code is compared in full, because a seek may stop on a longer code that merely
  // begins the same. An empty structure is not taken over.
  if (plan->seek(Value(code.substr(0, std::size_t(std::max(synt, 0))))) &&
      trim(fieldText(*plan, "KONTO")) == code.substr(0, std::size_t(synt)) && !trim(fieldText(*plan, "STRUKT")).empty())
    picture = fieldText(*plan, "STRUKT");
  plan->setOrder(order);
  // The seek moved the cursor, so without this return the structure would be written to the
  // synthetic account's record.
  plan->goTo(current);
  plan->put("STRUKT", Value(picture));
}

bool RP_PL(const PlanValues& v) {
  xbase::Area* plan = openTable("DEFPLK");
  if (!plan || plan->eof()) return false;
  // Held until the function returns, because ZMIEN_STRUKT may change other records besides the
  // current one, and the commit must come first.
  TableFileLock lock(*plan);
  if (!lock.held()) return false;
  plan->put("KONTO", Value(v.code));
  plan->put("NAZWA", Value(v.name));
  if (v.kind) plan->put("TYP_K", Value(*v.kind));
  ZMIEN_STRUKT(v);
  plan->commit();
  return true;
}

bool DOP_SYNT(const std::string& synthetic) {
  xbase::Area* plan = planTable();
  if (!plan) return false;
  PlaceGuard guard;
  guard.keep(*plan);
  xbase::workspace().select(plan->number());
  // The appended record becomes the current one, which RP_PL then fills. No kind is set, so TYP_K
  // stays as appended.
  if (!data::ADDREC()) return false;
  PlanValues v;
  v.code = synthetic;
  v.picture = defaultPicture();
  const bool written = RP_PL(v);
  plan->unlock();
  return written && console::lastKey() != console::K_ESC;
}

bool POLE_NAZWA() {
  xbase::Workspace& ws = xbase::workspace();
  // The area is tested for an open table before its fields are asked for.
  return ws.used(ws.current()) && ws.area().fieldPos("NAZWA") > 0;
}

// Compares two-digit texts: "91" gives "1991", while "90" gives "2090" and "05" gives "2005".
std::string ZM_ROK(const std::string& yy) { return (yy > "90" ? "19" : "20") + yy; }

// ---------------------------------------------------------------------------
// Segments.

std::vector<Segment> segmentsOf(const std::string& synthetic) {
  std::vector<Segment> out;
  xbase::Area* spec = segmentTable();
  if (!spec) return out;
  xbase::Area* defs = dictionaryDefs();
  PlaceGuard guard;
  guard.keep(*spec).setOrder(1);
  if (defs) guard.keep(*defs).setOrder(2);
  const std::string key = padRight(trim(synthetic).substr(0, 4), 4);
  for (spec->seek(Value(key)); !spec->eof() && fieldText(*spec, "SYNT") == key; spec->skip()) {
    Segment s;
    s.attached = spec->get("JESTS").logical();
    s.dictionary = s.attached ? trim(fieldText(*spec, "SLOWNIK")) : std::string();
    s.start = int(spec->get("POZPOCZ").number());
    s.length = int(spec->get("DLUG").number());
    s.check = s.attached && spec->get("KONTROLA").logical();
    s.ident = s.dictionary;
    // The dictionary's definition takes precedence over the stored row for both identifier and
    // length. If it is not found, the symbol serves as identifier and the row's own length stays.
    // The seek uses the upper-cased symbol under order 2, set above.
    if (s.attached && defs && !s.dictionary.empty() && defs->seek(Value(eval::upper(s.dictionary)))) {
      s.ident = trim(fieldText(*defs, "IDENT"));
      s.length = int(defs->get("DLUG").number());
    }
    s.width = s.length;
    out.push_back(s);
  }
  std::stable_sort(out.begin(), out.end(), [](const Segment& a, const Segment& b) { return a.start < b.start; });
  return out;
}

}  // namespace zux::accounts
