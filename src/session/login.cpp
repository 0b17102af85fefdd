// The check value's key derivation runs SHA-256 on whole precomputed HMAC
// states, which only the classic digest interface offers.
#define OPENSSL_SUPPRESS_DEPRECATED
#include "session/login.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "data/areas.hpp"
#include "data/frontend.hpp"
#include "data/open.hpp"
#include "data/utils.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/files.hpp"
#include "platform/os/paths.hpp"
#include "platform/os/scope_guard.hpp"
#include "session/globals.hpp"
#include "session/launcher.hpp"
#include "session/login_internal.hpp"
#include "session/screen.hpp"
#include "session/settings.hpp"
#include "ui/alert.hpp"

namespace zux::session {

using namespace zux::literals;
using eval::Value;
namespace fs = std::filesystem;

namespace login_detail {

namespace {

// Per process, under gUserMutex: the logged-in user, his system, the password
// policy and the launcher link are one for all windows.
std::mutex gUserMutex;
// Starts with the UserRecord defaults: kind 0 and rights of 25 sixes, which rightLevel reads as
// level 6, so USER_RMOD grants nothing until a user is set.
UserRecord gUser;
// 0 means no system chosen; rightLevel answers 6 for it, so USER_RIGHT stays false until
// USER_SYSTEM sets a number.
int gSystem = 0;
Policy gPolicy;
bool gLauncherLive = false;

// An iteration count of 0 marks a salt that could not be had. parseSalt accepts counts from 1 up,
// so saltUsable and checkValue need to test the count alone.
struct Salt {
  int iterations = 0;
  std::string bytes;
};
// Per process, under gSaltMutex: the installation's salt is read (or made) once,
// whichever window asks first.
std::mutex gSaltMutex;
// Keyed by the folder text exactly as usersFolder gives it. Only salts that were read successfully
// are entered, so a failure is tried again on the next call.
std::map<std::string, Salt> gSalts;
// Goes only into the text of a newly made salt file; an existing file's own count is the one used
// for deriving. Guarded by gSaltMutex like the map.
int gIterations = 60000;

using zux::text::trim;

// The loop variable is unsigned so that a byte above 127 still shifts to an index of 0 to 15: byte
// 171 gives 10 and 11, hence "ab".
std::string hexOf(const std::string& bytes) {
  static const char* d = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += d[c >> 4];
    out += d[c & 15];
  }
  return out;
}

// Reverses hexOf, and takes capital digits too: "ab" gives 10 * 16 + 11 = 171. Expects hex digits
// only; an odd last digit is dropped.
std::string bytesOf(const std::string& hex) {
  std::string out;
  auto nib = [](char c) { return c >= 'a' ? c - 'a' + 10 : c >= 'A' ? c - 'A' + 10 : c - '0'; };
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(nib(hex[i]) * 16 + nib(hex[i + 1]));
  return out;
}

// The folder of the users table: where it is open, else DIRINST.
std::string usersFolder() {
  // The open table's own folder comes first, so that the salt is looked for beside the table
  // really in use.
  if (xbase::Area* a = xbase::workspace().find("UZ"); a && a->used()) return os::folderOf(a->path());
  auto p = os::resolve(globals::DIRINST());
  std::string f = p ? *p : std::string(".");
  // saltOf appends the file name directly, so the folder must end with a slash.
  if (!f.empty() && f.back() != '/') f += '/';
  return f;
}

// Expects three words: the kind, a count of at least 1 and at least 32 hex digits (16 bytes, the
// length saltOf writes). The salt passed in is changed only after every test has passed, so a
// failed read leaves it with count 0.
bool parseSalt(const std::string& content, Salt& s) {
  std::istringstream in(content);
  std::string kind, hex;
  int it = 0;
  if (!(in >> kind >> it >> hex) || kind != "PBKDF2-SHA256" || it < 1 || hex.size() < 32) return false;
  s.iterations = it;
  s.bytes = bytesOf(hex);
  return true;
}

// True when a record of the users table holds a check value.
bool storedValuesExist() {
  // Records whether the table was opened for this check. If so it is closed again; if not, its
  // order and record pointer are put back, because the code that opened it may be in the middle of
  // using them.
  bool opened = false;
  xbase::Area* a = usersArea(&opened);
  if (!a) return false;
  bool found = false;
  uint32_t rec = a->recno();
  int order = a->order();
  // Order 0 is the natural record order, so the scan does not depend on an index.
  a->setOrder(0);
  // The skip runs before the test of found, so after a hit the pointer stands one record further
  // on. That does no harm, because it is restored or the table closed below.
  for (a->goTop(); !a->eof() && !found; a->skip(1)) found = a->get("HASLO").number() != 0;
  if (opened) {
    closeUsersIfOpened(true);
  } else {
    a->setOrder(order);
    a->goTo(rec);
  }
  return found;
}

// The installation's salt, created once beside the users table. Two programs
// creating it at the same moment agree: the file appears whole (written aside,
// synced, then linked in place without replacing) and the loser reads the winner's.
Salt saltOf(const std::string& folder) {
  // Held through the table scan and the file creation, so a second window waits and then finds the
  // cached salt. The mutex is not recursive: nothing called from here may come back to saltOf,
  // setHashIterations or resetLogin.
  std::lock_guard lock(gSaltMutex);
  if (auto it = gSalts.find(folder); it != gSalts.end()) return it->second;
  std::string path = os::findNoCase(folder + "UZSALT.CFG");
  Salt s;
  // A missing file yields empty text, which parseSalt refuses, so missing and damaged files take
  // the same way from here.
  auto readFile = [&](const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return parseSalt(ss.str(), s);
  };
  if (!readFile(path)) {
    // A missing or damaged salt beside stored check values is never replaced:
    // a new salt would make every stored password fail without a word. The
    // login says so instead (saltUsable).
    if (storedValuesExist()) return {};
    // 16 random bytes become 32 hex digits, the least that parseSalt accepts.
    unsigned char raw[16];
    if (RAND_bytes(raw, sizeof raw) != 1) return {};
    std::string content = "PBKDF2-SHA256 " + std::to_string(gIterations) + " " +
                          hexOf(std::string(reinterpret_cast<char*>(raw), sizeof raw)) + "\n";
    std::error_code ec;
    fs::create_directories(folder, ec);
    // Created once: of two programs writing it now, one wins (the other gets
    // EEXIST) and both read the winner's salt.
    os::writeFileAtomically(path, content, os::IfExists::keep);
    // This second read is the one test of the steps above: neither the folder's error code nor the
    // result of the write is looked at. A file that did not come into being shows up here.
    if (!readFile(path)) return {};
  }
  gSalts[folder] = s;
  return s;
}

}  // namespace

LoginClock now() { return program().loginClock(); }

// Not a pure query: in an installation with no stored check values, the first call creates the
// salt file.
bool saltUsable() { return saltOf(usersFolder()).iterations > 0; }

std::string saltMissingMessage() {
  return "Plik haseł instalacji UZSALT.CFG jest niedostępny lub uszkodzony;(leży obok zbioru użytkowników UZYTK.DBF).;"_cp
         "Żadne hasło nie może być sprawdzone.;Administrator instalacji musi odtworzyć ten plik z kopii zapasowej."_cp;
}

// Returns null when the table cannot be had. *openedHere becomes true only when this call opened
// it, and the caller must hand that flag to closeUsersIfOpened. With create set, a different mode
// text is passed to TAVOOPEN.
xbase::Area* usersArea(bool* openedHere, bool create) {
  if (openedHere) *openedHere = false;
  xbase::Area* a = xbase::workspace().find("UZ");
  if (a && a->used()) return a;
  if (!data::TAVOOPEN(3, "", create ? "AP" : "")) return nullptr;
  a = xbase::workspace().find("UZ");
  if (a && openedHere) *openedHere = true;
  return a;
}

// Does nothing for false: a table that was already open belongs to other code and must stay open.
void closeUsersIfOpened(bool openedHere) {
  if (openedHere) data::TAVOCLOSE(3);
}

// Returns the record number with the pointer left on that record, or 0 for a blank identifier or
// no match, in which case the pointer is not put back. The comparison is case-sensitive, so
// callers pass the identifier upper-cased, as storeUser writes it.
uint32_t findIdent(xbase::Area& a, const std::string& ident) {
  std::string want = trim(ident);
  if (want.empty()) return 0;
  int order = a.order();
  a.setOrder(0);
  uint32_t found = 0;
  for (a.goTop(); !a.eof(); a.skip(1))
    if (trim(a.get("IDENT").text()) == want) {
      found = a.recno();
      break;
    }
  // The order goes back first and the record is gone to afterwards, so the pointer ends on the
  // match whatever the change of order did to it.
  a.setOrder(order);
  if (found) a.goTo(found);
  return found;
}

// Reads the record the pointer stands on, so the caller must go there first. The number is kept
// untrimmed, as " 7", the form that padNumber produces and the table scans compare with.
UserRecord readUser(xbase::Area& a) {
  UserRecord u;
  u.number = a.get("NR_UZYTK").text();
  u.ident = trim(a.get("IDENT").text());
  u.name = trim(a.get("NAZWISKO").text());
  u.check = a.get("HASLO").number();
  u.rights = a.get("UPR").text();
  u.folder = a.get("KATALOG").text();
  u.kind = 6;
  u.recno = a.recno();
  u.print = a.get("WYDRUK").text();
  u.active = a.get("AKTYWNY").logical();
  return u;
}

bool lockUserRecord(xbase::Area& a, uint32_t recno, bool keepOthers) {
  return a.lockRecord(recno, keepOthers);
}

// "7" becomes " 7" and "12" stays. Empty text becomes two blanks and "123" stays three long;
// storeUser refuses both.
std::string padNumber(const std::string& number) {
  std::string t = trim(number);
  return t.size() < 2 ? text::padLeft(t, 2) : t;
}

// PBKDF2 with HMAC-SHA-256, the same bytes as OpenSSL's PKCS5_PBKDF2_HMAC:
// the key's inner and outer digest states are made once, and each later
// iteration feeds one ready-padded block to each of them (a 32-byte digest
// after a 64-byte key block always pads the same way), so that an iteration
// costs two SHA-256 block transforms and no allocation or finalisation.
void pbkdf2Sha256(std::string_view password, std::string_view salt, int iterations, unsigned char* out,
                  std::size_t length) {
  // Zero-filled, because HMAC extends a short key with zeros to the 64-byte block. A longer
  // password is replaced by its digest; checkValue always passes 11 bytes and so takes the copying
  // branch.
  unsigned char key[SHA256_CBLOCK] = {};
  if (password.size() > sizeof key) SHA256(reinterpret_cast<const unsigned char*>(password.data()), password.size(), key);
  else std::memcpy(key, password.data(), password.size());
  unsigned char pad[SHA256_CBLOCK];
  SHA256_CTX inner, outer, c;
  for (std::size_t i = 0; i < sizeof pad; ++i) pad[i] = key[i] ^ 0x36;
  SHA256_Init(&inner);
  SHA256_Update(&inner, pad, sizeof pad);
  for (std::size_t i = 0; i < sizeof pad; ++i) pad[i] = key[i] ^ 0x5c;
  SHA256_Init(&outer);
  SHA256_Update(&outer, pad, sizeof pad);
  // A digest followed by its padding: the message is one key block and the
  // digest, 96 bytes = 768 bits, written big-endian in the last 8 bytes.
  unsigned char block[SHA256_CBLOCK] = {};
  // 0x80 follows the 32 digest bytes. 768 is 0x0300, so the last two bytes become 3 and 0, and the
  // rest of the length field is already zero. Later digests overwrite only bytes 0 to 31, so this
  // tail stays valid for every iteration and must not be touched.
  block[SHA256_DIGEST_LENGTH] = 0x80;
  block[SHA256_CBLOCK - 2] = (768 >> 8) & 0xff;
  block[SHA256_CBLOCK - 1] = 768 & 0xff;
  // Reads the state words directly instead of calling SHA256_Final, which would add its own
  // padding. SHA-256 output is big-endian: the word 0x01020304 gives the bytes 1, 2, 3, 4.
  auto digestInto = [](const SHA256_CTX& state, unsigned char* to) {
    for (int i = 0; i < 8; ++i) {
      const uint32_t w = state.h[i];
      to[4 * i] = static_cast<unsigned char>(w >> 24);
      to[4 * i + 1] = static_cast<unsigned char>(w >> 16);
      to[4 * i + 2] = static_cast<unsigned char>(w >> 8);
      to[4 * i + 3] = static_cast<unsigned char>(w);
    }
  };
  unsigned char u[SHA256_DIGEST_LENGTH], t[SHA256_DIGEST_LENGTH];
  // Block numbers start at 1, as PBKDF2 demands, and each block yields up to 32 bytes. checkValue
  // asks for 8, so one round is enough there.
  for (uint32_t index = 1; length > 0; ++index) {
    const unsigned char counter[4] = {static_cast<unsigned char>(index >> 24), static_cast<unsigned char>(index >> 16),
                                      static_cast<unsigned char>(index >> 8), static_cast<unsigned char>(index)};
    // The prepared state is copied and never changed itself. The salt has no fixed length, so this
    // first inner digest goes through the ordinary update and final calls, and its 32 bytes land
    // in front of the ready padding.
    c = inner;
    SHA256_Update(&c, salt.data(), salt.size());
    SHA256_Update(&c, counter, sizeof counter);
    SHA256_Final(block, &c);
    c = outer;
    // The outer state has taken exactly one key block, so the ready-padded block can be
    // transformed directly. The context's length counter is then out of step, which does not
    // matter because c is not finalised after this.
    SHA256_Transform(&c, block);
    digestInto(c, u);
    std::memcpy(t, u, sizeof t);
    // Starts at 1 because the first value is already in u and t: a count of 60000 makes 59999
    // passes.
    for (int i = 1; i < iterations; ++i) {
      std::memcpy(block, u, sizeof u);
      c = inner;
      SHA256_Transform(&c, block);
      // The inner digest goes back into block, ahead of the same padding, and is at once the input
      // of the outer transform.
      digestInto(c, block);
      c = outer;
      SHA256_Transform(&c, block);
      digestInto(c, u);
      // PBKDF2's result is the XOR of all the iteration values, so t collects while u carries the
      // chain on.
      for (std::size_t k = 0; k < sizeof t; ++k) t[k] ^= u[k];
    }
    const std::size_t n = std::min(length, sizeof t);
    std::memcpy(out, t, n);
    out += n;
    length -= n;
  }
  // OPENSSL_cleanse is used because a plain memset on buffers that are about to go out of scope
  // may be optimised away. The hash states are wiped too, since they are derived from the key.
  OPENSSL_cleanse(key, sizeof key);
  OPENSSL_cleanse(pad, sizeof pad);
  OPENSSL_cleanse(block, sizeof block);
  OPENSSL_cleanse(u, sizeof u);
  OPENSSL_cleanse(t, sizeof t);
  OPENSSL_cleanse(&inner, sizeof inner);
  OPENSSL_cleanse(&outer, sizeof outer);
  OPENSSL_cleanse(&c, sizeof c);
}

// Every call runs the full slow derivation, so callers do well to keep the result. "abc" is hashed
// as "abc" and eight blanks, so blanks at the end of a password make no difference.
double checkValue(const std::string& password, const std::string& number) {
  std::string pass = password.substr(0, std::min<std::size_t>(password.size(), 11));
  pass.resize(11, ' ');
  Salt s = saltOf(usersFolder());
  if (s.iterations <= 0) {
    OPENSSL_cleanse(pass.data(), pass.size());
    return -1;  // matches no stored value
  }
  // The user number is part of the salt, so two users with the same password get different values.
  // padNumber makes "7" and " 7" give the same one.
  std::string salt = s.bytes + "|" + padNumber(number);
  unsigned char out[8];
  pbkdf2Sha256(pass, salt, s.iterations, out, sizeof out);
  OPENSSL_cleanse(pass.data(), pass.size());
  uint64_t n = 0;
  // The first byte becomes the highest, so the number does not depend on the machine's byte order.
  for (unsigned char c : out) n = (n << 8) | c;
  // The remainder lies between 0 and 999999999: 12345678901 would give 345678901. It fits the
  // nine-digit field and is exact in a double, which is why stored and computed values may be
  // compared with ==.
  return static_cast<double>(n % 1000000000ULL);
}

// Hands out a copy, so a check works through one consistent policy even if another window sets a
// new one meanwhile.
Policy policy() {
  std::lock_guard lock(gUserMutex);
  return gPolicy;
}
void setPolicy(const Policy& p) {
  std::lock_guard lock(gUserMutex);
  gPolicy = p;
}

namespace {

// The password history, opened for a check and closed again when opened here.
struct History {
  // Null when the table could not be opened; whoever creates a History tests this before going on.
  xbase::Area* area = nullptr;
  bool opened = false;
  explicit History(bool create) {
    area = xbase::workspace().find("UZPSSWD");
    if (area && area->used()) return;
    // An area that was found but is not in use must not be taken for an open table.
    area = nullptr;
    if (data::TAVOOPEN(9, "", create ? "AP" : "P")) {
      area = xbase::workspace().find("UZPSSWD");
      opened = area != nullptr;
    }
  }
  ~History() {
    if (opened) data::TAVOCLOSE(9);
  }
  // The newest date this user used the value; the empty date when never.
  eval::Date newest(double value, const std::string& number) {
    eval::Date best;
    if (!area) return best;
    // The table holds numbers padded to two places, so the argument is brought to that form before
    // comparing.
    std::string nr = padNumber(number);
    int order = area->order();
    area->setOrder(0);
    for (area->goTop(); !area->eof(); area->skip(1))
      if (area->get("NR_UZYTK").text() == nr && area->get("PASSWD").number() == value) {
        eval::Date d = area->get("DATA").date();
        // The rows are not assumed to be in date order; the latest date among all matches wins.
        if (d > best) best = d;
      }
    // Only the order is put back; the record pointer stays at the end of the table.
    area->setOrder(order);
    return best;
  }
};

bool hasDigit(const std::string& s) {
  return std::any_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}
// Upper-case letters: A to Z and the capitals of code page 852 (Polish ones too).
bool hasUpper(const std::string& s) {
  return std::any_of(s.begin(), s.end(), [](char c) {
    // Both tests are needed: a digit or sign has no other case and fails the first, while a small
    // letter fails the second.
    unsigned char u = static_cast<unsigned char>(c);
    return eval::lowerChar(u) != u && eval::upperChar(u) == u;
  });
}

void message(const std::string& text) { data::alert(text); }

}  // namespace

// Tests length, digits, capitals and reuse in that order and stops at the first failure, having
// told the user about it. The caller only has to ask again.
bool checkPolicy(const std::string& password, const std::string& number) {
  const Policy p = policy();
  std::optional<History> hist;
  if (p.days > 0 || p.reuse > 0) {
    // Built in place, so no temporary copy can close the table early. It is opened even when only
    // the validity period is set: reuse is then not looked up, but a password whose date could not
    // be recorded is refused at the start.
    hist.emplace(true);
    if (!hist->area) {
      message("Nie powiosła się próba wykonania kontroli hasła."_cp);
      return false;
    }
  }
  std::string pass = password;
  // Blanks at either end do not count: with a minimum of 6, "abc" followed by three blanks has
  // length 3 and is refused.
  if (p.minLength > 0 && static_cast<int>(trim(pass).size()) < p.minLength) {
    message("Hasło za krótkie."_cp);
    return false;
  }
  if (p.digits && !hasDigit(pass)) {
    message("Hasło musi zawierać cyfry."_cp);
    return false;
  }
  if (p.upper && !hasUpper(pass)) {
    message("Hasło musi zawierać duże litery."_cp);
    return false;
  }
  if (p.reuse > 0) {
    eval::Date used = hist->newest(checkValue(pass, number), number);
    // jd is a day number. With a limit of 30 and today as day 1000, a password last set on day 970
    // is refused and one from day 969 is accepted.
    if (!used.empty() && used.jd >= now().date.jd - p.reuse) {
      message("Hasło było już wykorzystane w ciągu ostatnich "_cp + std::to_string(p.reuse) + " dni.");
      return false;
    }
  }
  return true;
}

// With no validity period every password passes. Otherwise a value with no history entry for this
// user counts as expired, and so does any value when the history cannot be opened.
bool checkValidity(double value, const std::string& number) {
  const Policy p = policy();
  if (p.days <= 0) return true;
  History hist(true);
  if (!hist.area) return false;
  eval::Date set = hist.newest(value, number);
  if (set.empty()) return false;
  // With 30 days and a password set on day 1000, day 1029 leaves 1 and brings tomorrow's warning;
  // day 1030 leaves 0 and the password has expired.
  int left = set.jd + p.days - now().date.jd;
  if (left <= 0) return false;
  if (left == 1) message("Uwaga ! Jutro hasło straci ważność !"_cp);
  else if (left <= 7) message("Uwaga ! Hasło straci ważność za "_cp + std::to_string(left) + " dni !");
  return true;
}

// Appends a row and leaves earlier ones alone; History::newest later picks the latest date. False
// when the table cannot be opened or extended.
bool writeHistory(double value, const std::string& number, eval::Date date) {
  History hist(true);
  if (!hist.area) return false;
  xbase::Area& a = *hist.area;
  if (!a.append(false)) return false;
  a.put("NR_UZYTK", Value(padNumber(number)));
  a.put("PASSWD", Value(value, 9, 0));
  a.put("DATA", Value(date.empty() ? now().date : date));
  // Committed before the record is unlocked, so another program that locks it finds the finished
  // row.
  a.commit();
  a.unlock(a.recno());
  return true;
}

std::string launcherKey() {
  return KEYWINTAVO();
}
bool launcherLive() {
  std::lock_guard lock(gUserMutex);
  return gLauncherLive;
}
void setLauncherLive(bool live) {
  std::lock_guard lock(gUserMutex);
  gLauncherLive = live;
}

}  // namespace login_detail

using namespace login_detail;

// ---------------------------------------------------------------------------
UserRecord currentUser() {
  // Returns a copy, so a caller can go on using it after another window has changed the user.
  std::lock_guard lock(gUserMutex);
  return gUser;
}
void setCurrentUser(const UserRecord& u) {
  std::lock_guard lock(gUserMutex);
  gUser = u;
}
void resetLogin() {
  {
    // The inner scope gives up gUserMutex before gSaltMutex is taken, so the two are not held
    // together here.
    std::lock_guard lock(gUserMutex);
    gUser = UserRecord{};
    gSystem = 0;
    gPolicy = Policy{};
    gLauncherLive = false;
  }
  std::lock_guard lock(gSaltMutex);
  // The next check value reads the salt file afresh; gIterations keeps what was last set.
  gSalts.clear();
}
void setHashIterations(int iterations) {
  std::lock_guard lock(gSaltMutex);
  // At least 1, since parseSalt would refuse a file with a smaller count.
  gIterations = std::max(1, iterations);
}

// The element order is shared with userRecordFrom, which reads by position; a change must be made
// in both.
Value userRecordValue(const UserRecord& u) {
  return Value::array({Value(u.number), Value(u.ident), Value(u.name), Value(u.check, 9, 0), Value(u.rights),
                       Value(u.folder), Value(u.kind), Value(static_cast<double>(u.recno), -1, 0), Value(u.print),
                       Value(u.active)});
}

// An element that is missing or of the wrong type keeps the default of UserRecord, so a shorter
// array is accepted. A value that is no array gives a whole default record, with kind 0.
UserRecord userRecordFrom(const Value& v) {
  UserRecord u;
  if (!v.isArray()) return u;
  const auto& it = v.array()->items;
  auto at = [&](std::size_t i) -> Value { return i < it.size() ? it[i] : Value(); };
  if (at(0).isText()) u.number = at(0).text();
  if (at(1).isText()) u.ident = at(1).text();
  if (at(2).isText()) u.name = at(2).text();
  if (at(3).isNumber()) u.check = at(3).number();
  if (at(4).isText()) u.rights = at(4).text();
  if (at(5).isText()) u.folder = at(5).text();
  if (at(6).isNumber()) u.kind = static_cast<int>(at(6).number());
  // Clamped before the cast, because converting a negative double to an unsigned type is
  // undefined.
  if (at(7).isNumber()) u.recno = static_cast<uint32_t>(std::max(0.0, at(7).number()));
  if (at(8).isText()) u.print = at(8).text();
  if (at(9).isLogical()) u.active = at(9).logical();
  return u;
}

// The system number is a position in the text counted from 1: with rights "035", system 2 has
// level 3. A blank is level 0, the strongest; a system outside the text or any other character
// gives 6, which means no right.
int rightLevel(const std::string& rights, int system) {
  if (system < 1 || system > static_cast<int>(rights.size())) return 6;
  char c = rights[static_cast<std::size_t>(system - 1)];
  if (c == ' ') return 0;
  if (c >= '0' && c <= '9') return c - '0';
  return 6;
}

// Returns the number that was set before the call, also when it sets a new one, so a caller can
// put the old one back.
int USER_SYSTEM(std::optional<int> n) {
  std::lock_guard lock(gUserMutex);
  int prev = gSystem;
  if (n) gSystem = *n;
  return prev;
}
int USER_LEVEL() { return rightLevel(currentUser().rights, USER_SYSTEM()); }
bool USER_RIGHT(std::optional<int> n) { return USER_RMOD(n, USER_SYSTEM()); }
// A lower level is a stronger right: with n = 3, level 2 passes and level 4 does not. Without n
// levels 0 to 5 pass; level 6 and above fail whatever n is.
bool USER_RMOD(std::optional<int> n, int system) {
  int level = rightLevel(currentUser().rights, system);
  return level < 6 && level <= n.value_or(5);
}
std::string USER_STR() { return currentUser().number; }
std::string USER_NAME() { return currentUser().name; }
std::string USER_IDENT() { return currentUser().ident; }

double H_CHKSUM(const std::string& password, const std::string& number) { return checkValue(password, number); }
// Costs a full derivation. Without a usable salt checkValue gives -1, which equals no stored
// value, so the answer is then false.
bool isEmptyPassword(double stored, const std::string& number) { return stored == checkValue("", number); }

bool storeUser(const UserSpec& spec, std::string* error) {
  auto fail = [&](const std::string& m) {
    if (error) *error = m;
    return false;
  };
  std::string nr = padNumber(spec.number);
  // An empty number has become two blanks here, and one like "100" is still three long; neither
  // fits the two-place field.
  if (nr.size() > 2 || nr == "  ") return fail("Błędny numer użytkownika: "_cp + spec.number);
  bool opened = false;
  xbase::Area* a = usersArea(&opened, true);
  if (!a) return fail("Nie można otworzyć zbioru użytkowników."_cp);
  // Covers every return below. It is declared before scope and so destroyed after it: the area
  // scope ends before the table is closed.
  os::ScopeGuard closer([opened] { closeUsersIfOpened(opened); });
  xbase::AreaScope scope(a->number());
  // Computed before the table is changed, so a missing salt leaves the records as they were.
  const double value = checkValue(spec.password, nr);
  if (value < 0) return fail(saltMissingMessage());
  int order = a->order();
  a->setOrder(0);
  uint32_t rec = 0;
  for (a->goTop(); !a->eof(); a->skip(1))
    if (a->get("NR_UZYTK").text() == nr) {
      rec = a->recno();
      break;
    }
  a->setOrder(order);
  bool held = false;
  if (rec) {
    // The record may already be locked by this process, which is the sign of a logged-in user.
    // Such a lock must outlast this call, so only a lock taken here is released at the end.
    held = a->lockedRecords().count(rec) > 0;
    a->goTo(rec);
    if (!held && !a->lockRecord(rec, true))
      return fail("Rekord użytkownika jest zablokowany przez inny program."_cp);
  } else {
    if (!a->append(false)) return fail("Zapisanie danych chwilowo niemożliwe"_cp);
    rec = a->recno();
    a->put("NR_UZYTK", Value(nr));
    // Only a new record gets the full print rights; an existing one keeps its own.
    a->put("WYDRUK", Value(std::string(26, '1')));
  }
  std::string ident = eval::upper(trim(spec.ident));
  a->put("IDENT", Value(ident));
  a->put("NAZWISKO", Value(spec.name));
  a->put("UPR", Value(spec.rights));
  a->put("KATALOG", Value(spec.folder));
  a->put("HASLO", Value(value, 9, 0));
  a->put("AKTYWNY", Value(spec.active));
  a->commit();
  if (!held) a->unlock(rec);
  // Comes after the user's record has been committed and released. An empty password gets no
  // history row.
  if (!spec.password.empty() && !writeHistory(value, nr, spec.passwordDate))
    return fail("Nie mozna otworzyć tabeli haseł."_cp);
  return true;
}

}  // namespace zux::session
