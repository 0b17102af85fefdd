#include "statutory/jpk_driver.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>

#include "platform/eval/text.hpp"
#include "statutory/jpk_header.hpp"
#include "statutory/jpk_text.hpp"

namespace zux::statutory {

namespace {

constexpr std::string_view kLineEnd = "\r\n";

// The files open for ZAPLJPK by their handles; the process's, under its mutex.
std::mutex gOpenMu;
std::map<int, TJPKDrvr*> gOpen;

// A byte of an element's text as the file holds it: itself, or the entity an
// XML reader turns back into it (a carriage return too, which a reader would
// otherwise take for a line end).
std::string_view contentEntity(unsigned char c) {
  switch (c) {
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '&': return "&amp;";
    case '"': return "&quot;";
    case '\r': return "&#13;";
    default: return {};
  }
}

// What a code page 852 byte becomes in an element's text: its UTF-8 (jpkText),
// escaped; nothing for a byte jpkText drops. Looked up byte by byte over whole
// fields; a piece is copied whole (eight bytes) and the pointer moved by its
// size.
struct Piece {
  char bytes[7] = {};
  unsigned char size = 0;
};
static_assert(sizeof(Piece) == 8);
const std::array<Piece, 256>& cp852Pieces() {
  static const std::array<Piece, 256> table = [] {  // immutable once built
    std::array<Piece, 256> t{};
    for (int c = 0; c < 256; ++c) {
      const std::string_view entity = contentEntity(static_cast<unsigned char>(c));
      const std::string utf8 = entity.empty() ? jpkText(std::string(1, static_cast<char>(c))) : std::string(entity);
      t[std::size_t(c)].size = static_cast<unsigned char>(utf8.size());
      std::memcpy(t[std::size_t(c)].bytes, utf8.data(), utf8.size());
    }
    return t;
  }();
  return table;
}

// What a byte of UTF-8 becomes in an element's text: itself or its entity.
const std::array<Piece, 256>& utf8Pieces() {
  static const std::array<Piece, 256> table = [] {  // immutable once built
    std::array<Piece, 256> t{};
    for (int c = 0; c < 256; ++c) {
      const std::string_view entity = contentEntity(static_cast<unsigned char>(c));
      const std::string bytes = entity.empty() ? std::string(1, static_cast<char>(c)) : std::string(entity);
      t[std::size_t(c)].size = static_cast<unsigned char>(bytes.size());
      std::memcpy(t[std::size_t(c)].bytes, bytes.data(), bytes.size());
    }
    return t;
  }();
  return table;
}

// Whether eight bytes are all printable ASCII other than & < > ": bytes that
// both tables leave as they are, so that the eight go to the file at once.
bool plainEight(std::uint64_t w) {
  constexpr std::uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
  auto zeroByte = [](std::uint64_t x) { return (x - ones) & ~x & highs; };
  const std::uint64_t below = (w - ones * 0x20) & ~w & highs;  // a byte under 0x20
  return ((w & highs) | below | zeroByte(w ^ (ones * '&')) | zeroByte(w ^ (ones * '<')) |
          zeroByte(w ^ (ones * '>')) | zeroByte(w ^ (ones * '"'))) == 0;
}

// Whether a text is printable ASCII other than & < > ": the same in code
// page 852 and UTF-8, and needing no escape in a text or an attribute.
bool plain(std::string_view s) {
  for (char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c >= 0x80 || c == '&' || c == '<' || c == '>' || c == '"') return false;
  }
  return true;
}

// A short run of bytes (an element's name) copied without a call; the bytes
// read stay inside the run.
inline char* copyShort(char* p, std::string_view s) {
  const std::size_t n = s.size();
  const char* from = s.data();
  if (n >= 16 && n <= 32) {
    std::memcpy(p, from, 16);
    std::memcpy(p + n - 16, from + n - 16, 16);
  } else if (n >= 8 && n < 16) {
    std::memcpy(p, from, 8);
    std::memcpy(p + n - 8, from + n - 8, 8);
  } else {
    std::memcpy(p, from, n);
  }
  return p + n;
}

}  // namespace

// The file's bytes gathered in a buffer and handed to the staged file in
// pieces of about kPiece, each write checked; the first failure is kept and
// every later byte dropped.
struct TJPKDrvr::Writer {
  static constexpr std::size_t kPiece = 256 * 1024;
  // The most one step appends: a part of a text of kChunk bytes, each at most
  // a Piece, or kChunk bytes as they are.
  static constexpr std::size_t kChunk = 4096;
  // Past the room asked for, a piece copied whole may write up to a piece's
  // size more: the buffer has that much to spare.
  static constexpr std::size_t kSlack = sizeof(Piece);
  os::StagedFile* file = nullptr;
  std::unique_ptr<char[]> buf{new char[kPiece + kSlack]};
  char* at = buf.get();
  int error = 0;

  bool flush() {
    if (!error && at != buf.get()) error = file->write(std::string_view(buf.get(), std::size_t(at - buf.get())));
    at = buf.get();
    return error == 0;
  }
  // Room for n more bytes (n at most kChunk * sizeof(Piece)).
  void room(std::size_t n) {
    if (std::size_t(at - buf.get()) + n > kPiece) flush();
  }
  void put(char c) {
    room(1);
    *at++ = c;
  }
  void put(std::string_view s) {
    for (std::size_t from = 0; from < s.size(); from += kChunk) {
      const std::size_t n = std::min(kChunk, s.size() - from);
      room(n);
      std::memcpy(at, s.data() + from, n);
      at += n;
    }
  }
  // A text through a table of pieces (UTF-8 or code page 852 to the file's
  // escaped UTF-8).
  void pieces(const std::array<Piece, 256>& table, std::string_view s) {
    for (std::size_t from = 0; from < s.size(); from += kChunk) {
      const std::size_t end = std::min(s.size(), from + kChunk);
      room((end - from) * sizeof(Piece::bytes));
      at = piecesAt(at, table, s.substr(from, end - from));
    }
  }
  // Eight plain bytes at a time as they are, the others piece by piece.
  static char* piecesAt(char* p, const std::array<Piece, 256>& table, std::string_view s) {
    const char* c = s.data();
    const char* const end = c + s.size();
    while (end - c >= 8) {
      std::uint64_t w;
      std::memcpy(&w, c, 8);
      if (plainEight(w)) {
        std::memcpy(p, &w, 8);
        p += 8;
        c += 8;
        continue;
      }
      for (const char* stop = c + 8; c < stop; ++c) p = pieceAt(p, table, *c);
    }
    for (; c < end; ++c) p = pieceAt(p, table, *c);
    return p;
  }
  static char* pieceAt(char* p, const std::array<Piece, 256>& table, char c) {
    const Piece& piece = table[static_cast<unsigned char>(c)];
    std::memcpy(p, &piece, sizeof piece);
    return p + piece.size;
  }
  // One element on its line: <name>text</name> CR LF, the text through the
  // table; the usual short one with one look at the room left.
  void element(std::string_view name, const std::array<Piece, 256>& table, std::string_view s) {
    if (name.size() > kChunk || s.size() > kChunk) {
      open(name);
      pieces(table, s);
      close(name);
      return;
    }
    room(2 * name.size() + 5 + kLineEnd.size() + s.size() * sizeof(Piece::bytes));
    char* p = at;
    *p++ = '<';
    p = copyShort(p, name);
    *p++ = '>';
    p = piecesAt(p, table, s);
    *p++ = '<';
    *p++ = '/';
    p = copyShort(p, name);
    std::memcpy(p, ">\r\n", 3);
    at = p + 3;
  }
  // UTF-8 as an attribute's value, escaped as libxml2 escapes it: white space
  // and every character past ASCII as character references.
  void attribute(std::string_view utf8) {
    std::size_t i = 0;
    while (i < utf8.size()) {
      const auto c = static_cast<unsigned char>(utf8[i]);
      char ref[16];
      int n = 1;
      if (c == '\t' || c == '\n' || c == '\r') {
        put(std::string_view(ref, std::size_t(std::snprintf(ref, sizeof ref, "&#%d;", c))));
      } else if (c < 0x80) {
        const std::string_view entity = contentEntity(c);
        if (entity.empty()) put(char(c));
        else put(entity);
      } else {
        // A character of several bytes; a byte that begins none stands for itself.
        n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        char32_t cp = c & (0x3F >> (n - 1));
        bool whole = n > 1 && i + std::size_t(n) <= utf8.size();
        for (int k = 1; whole && k < n; ++k) {
          const auto b = static_cast<unsigned char>(utf8[i + std::size_t(k)]);
          whole = (b & 0xC0) == 0x80;
          cp = (cp << 6) | (b & 0x3F);
        }
        if (!whole) {
          cp = c;
          n = 1;
        }
        put(std::string_view(ref, std::size_t(std::snprintf(ref, sizeof ref, "&#x%X;", unsigned(cp)))));
      }
      i += std::size_t(n);
    }
  }
  // A start tag left open for its attributes, an attribute, and a whole start
  // tag; the end tag ending its line.
  void tag(std::string_view name) {
    if (name.size() > kChunk) {
      put('<');
      put(name);
      return;
    }
    room(name.size() + 1);
    *at = '<';
    at = copyShort(at + 1, name);
  }
  void attributeOf(std::string_view name, std::string_view utf8) {
    put(' ');
    put(name);
    put("=\"");
    if (plain(utf8)) put(utf8);
    else attribute(utf8);
    put('"');
  }
  void open(std::string_view name) {
    tag(name);
    put('>');
  }
  void close(std::string_view name) {
    if (name.size() > kChunk) {
      put("</");
      put(name);
      put('>');
      put(kLineEnd);
      return;
    }
    room(name.size() + 5);
    char* p = at;
    *p++ = '<';
    *p++ = '/';
    p = copyShort(p, name);
    std::memcpy(p, ">\r\n", 3);
    at = p + 3;
  }
  // The end of a start tag and of its line.
  void opened() {
    room(3);
    std::memcpy(at, ">\r\n", 3);
    at += 3;
  }
};

TJPKDrvr::TJPKDrvr() = default;

TJPKDrvr::~TJPKDrvr() { close(); }

void TJPKDrvr::close() {
  {
    std::lock_guard lk(gOpenMu);
    auto it = gOpen.find(nHandle);
    if (it != gOpen.end() && it->second == this) gOpen.erase(it);
  }
  w_.reset();
  if (file_) file_->abandon();
  file_.reset();
  lOK = false;
  nHandle = -1;
}

// Whether every write so far succeeded; the first failure ends the file.
bool TJPKDrvr::check() {
  if (lOK && !w_->error) return true;
  if (!error_) error_ = w_ && w_->error ? w_->error : EIO;
  lOK = false;
  return false;
}

bool TJPKDrvr::open(std::unique_ptr<os::StagedFile> file) {
  close();
  error_ = 0;
  if (!file || file->descriptor() < 0) {
    error_ = EBADF;
    return false;
  }
  file_ = std::move(file);
  w_ = std::make_unique<Writer>();
  w_->file = file_.get();
  nHandle = file_->descriptor();
  lOK = true;
  aNodes.clear();
  std::lock_guard lk(gOpenMu);
  gOpen[nHandle] = this;
  return true;
}

bool TJPKDrvr::start(std::string_view name, const std::vector<std::pair<std::string, std::string>>& attributes) {
  if (!lOK) return false;
  w_->tag(name);
  for (const auto& [a, v] : attributes) w_->attributeOf(a, v);
  return started(name);
}

// The start tag's end and its line's; the name goes on aNodes.
bool TJPKDrvr::started(std::string_view name) {
  w_->opened();
  aNodes.emplace_back(name);
  return check();
}

bool TJPKDrvr::end() {
  if (!lOK || aNodes.empty()) return false;
  w_->close(aNodes.back());
  aNodes.pop_back();
  return check();
}

bool TJPKDrvr::line(std::string_view name, std::string_view utf8) {
  if (!lOK) return false;
  w_->element(name, utf8Pieces(), utf8);
  return check();
}

bool TJPKDrvr::text(std::string_view name, std::string_view cp852) {
  if (!lOK) return false;
  w_->element(name, cp852Pieces(), jpkTrimmed(cp852));
  return check();
}

bool TJPKDrvr::value(std::string_view name, std::string_view utf8) { return line(name, utf8); }

bool TJPKDrvr::amount(std::string_view name, xbase::Money amount) {
  char b[32];
  return line(name, std::string_view(b, formatAmount(b, amount)));
}

bool TJPKDrvr::number(std::string_view name, long n) {
  char b[24];
  char* p = b + sizeof b;
  unsigned long u = n < 0 ? 0ul - static_cast<unsigned long>(n) : static_cast<unsigned long>(n);
  do {
    *--p = char('0' + u % 10);
    u /= 10;
  } while (u);
  if (n < 0) *--p = '-';
  return line(name, std::string_view(p, std::size_t(b + sizeof b - p)));
}

bool TJPKDrvr::declaration() {
  if (!lOK) return false;
  w_->put("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
  w_->put(kLineEnd);
  return check();
}

bool TJPKDrvr::BeginNode(const std::string& name, const std::vector<std::pair<std::string, std::string>>& attributes) {
  return start(name, attributes);
}

bool TJPKDrvr::element(std::string_view name, const std::vector<std::pair<std::string, std::string>>& attributes,
                       std::string_view utf8) {
  if (!lOK) return false;
  w_->tag(name);
  for (const auto& [a, v] : attributes) w_->attributeOf(a, v);
  w_->put('>');
  w_->pieces(utf8Pieces(), utf8);
  w_->close(name);
  return check();
}

bool TJPKDrvr::WriteElement(const std::string& name, const eval::Value& v, std::optional<int> decimals) {
  return line(name, text::trim(jpkText(elementText(v, decimals))));
}

bool TJPKDrvr::BeginNode(const std::string& name, const std::string& attribute, const std::string& value) {
  if (!lOK) return false;
  w_->tag(name);
  // A plain value (the usual one letter) is its own UTF-8.
  if (!attribute.empty() && !value.empty()) w_->attributeOf(attribute, plain(value) ? value : jpkText(value));
  return started(name);
}

bool TJPKDrvr::EndNode() { return end(); }

bool TJPKDrvr::writeHeader(const JpkHeader& h) {
  if (!lOK) return false;
  dDataOd = h.from;
  dDataDo = h.to;
  if (!declaration()) return false;
  const FirmData& f = h.firm;
  bool ok = start("tns:JPK", {{"xmlns:tns", kTnsNamespace},
                              {"xmlns:etd", kEtdNamespace},
                              {"xmlns:kck", kKckNamespace},
                              {"xmlns:schemaLocation", kSchemaLocation}}) &&
            start("tns:Naglowek");
  // The form's code with its two attributes and its text on one line.
  ok = ok && element("tns:KodFormularza", {{"kodSystemowy", "JPK_KR (1)"}, {"wersjaSchemy", "1-0"}}, "JPK_KR");
  // JPK_KR(1) knows one purpose only, the first delivery: a corrected file is
  // the whole file delivered again, so "korekta" writes 1 as well.
  ok = ok && value("tns:WariantFormularza", "1") && value("tns:CelZlozenia", "1") &&
       value("tns:DataWytworzeniaJPK", h.created) && value("tns:DataOd", dateText(h.from)) &&
       value("tns:DataDo", dateText(h.to)) && value("tns:DomyslnyKodWaluty", "PLN") &&
       text("tns:KodUrzedu", f.kodUrzedu) && end();
  ok = ok && start("tns:Podmiot1") && start("tns:IdentyfikatorPodmiotu") &&
       text("etd:NIP", withoutHyphens(text::trim(f.nip))) && text("etd:PelnaNazwa", firmName(f));
  // REGON is optional and an empty one invalid: left out.
  const std::string regon = withoutHyphens(text::trim(f.regon));
  if (ok && !regon.empty()) ok = text("etd:REGON", regon);
  ok = ok && end() && start("tns:AdresPodmiotu") && text("etd:KodKraju", f.kodKraju);
  auto optional = [&](const char* name, const std::string& v) {
    return text::trim(v).empty() || text(name, v);
  };
  ok = ok && optional("etd:Wojewodztwo", f.wojewodztwo) && optional("etd:Powiat", f.powiat) &&
       optional("etd:Gmina", f.gmina) && optional("etd:Ulica", f.ulica) && text("etd:NrDomu", f.nrDomu) &&
       optional("etd:NrLokalu", f.nrLokalu) && text("etd:Miejscowosc", f.miejscowosc) &&
       text("etd:KodPocztowy", f.kodPocztowy) && text("etd:Poczta", f.poczta) && end() && end();
  return ok;
}

bool TJPKDrvr::Destroy() {
  bool ok = lOK;
  while (ok && !aNodes.empty()) ok = end();
  ok = ok && w_->flush() && check();
  if (!ok) {
    if (!error_) error_ = w_ && w_->error ? w_->error : EIO;
    close();
    return false;
  }
  os::WriteResult r = file_->commit();
  if (!r) error_ = r.error;
  close();
  return error_ == 0;
}

std::unique_ptr<TJPKDrvr> TJPKDrvr::Create(const std::string& kind, eval::Date from, eval::Date to,
                                           std::string& folder) {
  std::optional<JpkTarget> target = JPKNAGL(kind, from, to, folder);
  if (!target) return nullptr;
  auto d = std::make_unique<TJPKDrvr>();
  d->cDir = target->folder;
  d->cFile = target->name;
  JpkHeader h;
  h.firm = target->firm;
  h.from = from;
  h.to = to;
  h.created = currentTimestamp();
  if (!d->open(std::move(target->file)) || !d->writeHeader(h)) {
    reportWriteFailure(d->shownPath(), d->error());
    return nullptr;
  }
  return d;
}

bool ZAPLJPK(int handle, const std::string& name, const eval::Value& value, bool withValue, bool optional) {
  TJPKDrvr* d = nullptr;
  {
    std::lock_guard lk(gOpenMu);
    auto it = gOpen.find(handle);
    if (it != gOpen.end()) d = it->second;
  }
  if (!d || !d->lOK) return false;
  if (withValue) {
    const std::string v = text::trim(jpkText(elementText(value)));
    if (optional && v.empty()) return true;
    return d->line(name, v);
  }
  if (!name.empty() && name[0] == '/') return d->end();
  return d->start(name);
}

}  // namespace zux::statutory
