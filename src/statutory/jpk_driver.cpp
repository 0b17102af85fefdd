#include "statutory/jpk_driver.hpp"

#include <libxml/parser.h>
#include <libxml/xmlwriter.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <utility>

#include "platform/eval/text.hpp"
#include "statutory/jpk_header.hpp"
#include "statutory/jpk_text.hpp"

namespace zux::statutory {

namespace {

const char* const kLineEnd = "\r\n";

// The files open for ZAPLJPK by their handles; the process's, under its mutex.
std::mutex gOpenMu;
std::map<int, TJPKDrvr*> gOpen;

const xmlChar* X(const std::string& s) { return reinterpret_cast<const xmlChar*>(s.c_str()); }

}  // namespace

// libxml2's writer and the output buffer beneath it: the buffer's bytes are
// gathered and handed to the staged file in large pieces, each write checked.
struct TJPKDrvr::Writer {
  xmlTextWriterPtr writer = nullptr;
  os::StagedFile* file = nullptr;
  std::string pending;
  int error = 0;
  static constexpr std::size_t kPiece = 256 * 1024;

  bool flushPending() {
    if (!error && !pending.empty()) error = file->write(pending);
    pending.clear();
    return error == 0;
  }
  static int write(void* ctx, const char* bytes, int len) {
    auto* w = static_cast<Writer*>(ctx);
    if (w->error) return -1;
    w->pending.append(bytes, std::size_t(len));
    if (w->pending.size() >= kPiece && !w->flushPending()) return -1;
    return len;
  }
  static int close(void* ctx) { return static_cast<Writer*>(ctx)->flushPending() ? 0 : -1; }
  // A failed write is the writer's to report, on the screen: libxml2 would
  // print its own message over it.
  static void quiet(void*, xmlErrorPtr) {}
  xmlStructuredErrorFunc savedHandler = xmlStructuredError;
  void* savedContext = xmlStructuredErrorContext;
  Writer() { xmlSetStructuredErrorFunc(nullptr, &quiet); }
  ~Writer() {
    if (writer) xmlFreeTextWriter(writer);
    xmlSetStructuredErrorFunc(savedContext, savedHandler);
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

bool TJPKDrvr::check(int rc) {
  if (rc >= 0 && lOK) return true;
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
  xmlInitParser();
  file_ = std::move(file);
  w_ = std::make_unique<Writer>();
  w_->file = file_.get();
  xmlOutputBufferPtr out = xmlOutputBufferCreateIO(&Writer::write, &Writer::close, w_.get(), nullptr);
  if (out) w_->writer = xmlNewTextWriter(out);
  if (!w_->writer) {
    error_ = ENOMEM;
    close();
    return false;
  }
  nHandle = file_->descriptor();
  lOK = true;
  aNodes.clear();
  std::lock_guard lk(gOpenMu);
  gOpen[nHandle] = this;
  return true;
}

bool TJPKDrvr::start(std::string_view name, const std::vector<std::pair<std::string, std::string>>& attributes) {
  if (!lOK) return false;
  const std::string n(name);
  if (!check(xmlTextWriterStartElement(w_->writer, X(n)))) return false;
  for (const auto& [a, v] : attributes)
    if (!check(xmlTextWriterWriteAttribute(w_->writer, X(a), X(v)))) return false;
  // The line's end closes the start tag.
  if (!check(xmlTextWriterWriteRaw(w_->writer, X(kLineEnd)))) return false;
  aNodes.push_back(n);
  return true;
}

bool TJPKDrvr::end() {
  if (!lOK || aNodes.empty()) return false;
  aNodes.pop_back();
  return check(xmlTextWriterEndElement(w_->writer)) && check(xmlTextWriterWriteRaw(w_->writer, X(kLineEnd)));
}

bool TJPKDrvr::line(std::string_view name, std::string_view utf8) {
  if (!lOK) return false;
  const std::string n(name), v(utf8);
  return check(xmlTextWriterStartElement(w_->writer, X(n))) && check(xmlTextWriterWriteString(w_->writer, X(v))) &&
         check(xmlTextWriterEndElement(w_->writer)) && check(xmlTextWriterWriteRaw(w_->writer, X(kLineEnd)));
}

bool TJPKDrvr::text(std::string_view name, std::string_view cp852) { return line(name, text::trim(jpkText(cp852))); }

bool TJPKDrvr::value(std::string_view name, std::string_view utf8) { return line(name, utf8); }

bool TJPKDrvr::declaration() {
  return lOK && check(xmlTextWriterWriteRaw(w_->writer, X(std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") + kLineEnd)));
}

bool TJPKDrvr::BeginNode(const std::string& name, const std::vector<std::pair<std::string, std::string>>& attributes) {
  return start(name, attributes);
}

bool TJPKDrvr::element(std::string_view name, const std::vector<std::pair<std::string, std::string>>& attributes,
                       std::string_view utf8) {
  if (!lOK) return false;
  const std::string n(name), v(utf8);
  if (!check(xmlTextWriterStartElement(w_->writer, X(n)))) return false;
  for (const auto& [a, value] : attributes)
    if (!check(xmlTextWriterWriteAttribute(w_->writer, X(a), X(value)))) return false;
  return check(xmlTextWriterWriteString(w_->writer, X(v))) && check(xmlTextWriterEndElement(w_->writer)) &&
         check(xmlTextWriterWriteRaw(w_->writer, X(kLineEnd)));
}

bool TJPKDrvr::WriteElement(const std::string& name, const eval::Value& v, std::optional<int> decimals) {
  return line(name, text::trim(jpkText(elementText(v, decimals))));
}

bool TJPKDrvr::BeginNode(const std::string& name, const std::string& attribute, const std::string& value) {
  if (attribute.empty() || value.empty()) return start(name);
  return start(name, {{attribute, jpkText(value)}});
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
  ok = ok && check(xmlTextWriterFlush(w_->writer)) && w_->flushPending();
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
