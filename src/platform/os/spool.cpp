// CUPS through libcups: destinations with cupsGetDests2 (which honours CUPS_SERVER),
// the user's default with cupsSetDests2, queue state from the printer's IPP
// attributes, and jobs with cupsCreateDestJob / cupsStartDestDocument /
// cupsWriteRequestData / cupsFinishDestDocument.
#include "platform/os/spool.hpp"

#include <cups/cups.h>

#include <cstring>

namespace zux::os::spool {

namespace {

// The text belongs to libcups and may change with its next call, so it is copied at once.
std::string lastError() {
  const char* s = cupsLastErrorString();
  return s ? std::string(s) : std::string("cups");
}

// Owns the destination list for one scope. Pointers from find() lead into that list and die with
// it.
struct Dests {
  int n = 0;
  cups_dest_t* d = nullptr;
  Dests() { n = cupsGetDests2(CUPS_HTTP_DEFAULT, &d); }
  ~Dests() { cupsFreeDests(n, d); }
  // An instance is a saved set of options for a queue ("name/instance"), so only the plain entry
  // matches.
  cups_dest_t* find(const std::string& name) const {
    for (int i = 0; i < n; ++i)
      if (!d[i].instance && name == d[i].name) return &d[i];
    return nullptr;
  }
};

// The reasons are one comma-separated text and may carry a severity suffix, so a part is enough:
// "media-empty-warning" matches "media-empty".
bool hasReason(const char* reasons, const char* what) {
  return reasons && std::strstr(reasons, what) != nullptr;
}

}  // namespace

std::optional<Destinations> destinations(std::string* error) {
  cups_dest_t* d = nullptr;
  int n = cupsGetDests2(CUPS_HTTP_DEFAULT, &d);
  // A count of 0 is also what a server without printers gives; only an error status tells a
  // failure from an empty list.
  if (n == 0 && cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE) {
    if (error) *error = lastError();
    cupsFreeDests(n, d);
    return std::nullopt;
  }
  Destinations out;
  for (int i = 0; i < n; ++i) {
    if (d[i].instance) continue;
    out.names.push_back(d[i].name);
    if (d[i].is_default) out.defaultName = d[i].name;
  }
  cupsFreeDests(n, d);
  return out;
}

bool setUserDefault(const std::string& name) {
  Dests all;
  cups_dest_t* want = all.find(name);
  if (!want) return false;
  // The flag is cleared on every other entry, instances included, so that one default is left. The
  // whole list is then saved, which keeps the other entries' options.
  for (int i = 0; i < all.n; ++i) all.d[i].is_default = &all.d[i] == want;
  return cupsSetDests2(CUPS_HTTP_DEFAULT, all.n, all.d) == 0;
}

// An unknown queue returns with found false, so ready() is false as well. A missing attribute
// leaves its flag false.
QueueState queueState(const std::string& name) {
  QueueState s;
  Dests all;
  cups_dest_t* d = all.find(name);
  if (!d) return s;
  s.found = true;
  const char* state = cupsGetOption("printer-state", d->num_options, d->options);
  const char* reasons = cupsGetOption("printer-state-reasons", d->num_options, d->options);
  // IPP printer-state 5 is "stopped"; 3 is idle and 4 is processing.
  s.stopped = state && std::strcmp(state, "5") == 0;
  s.offline = hasReason(reasons, "offline");
  s.mediaEmpty = hasReason(reasons, "media-empty") || hasReason(reasons, "media-needed");
  return s;
}

std::optional<Media> defaultMedia(const std::string& name) {
  Dests all;
  cups_dest_t* d = all.find(name);
  if (!d) return std::nullopt;
  cups_dinfo_t* info = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, d);
  if (!info) return std::nullopt;
  cups_size_t size{};
  bool ok = cupsGetDestMediaDefault(CUPS_HTTP_DEFAULT, d, info, 0, &size) != 0;
  cupsFreeDestInfo(info);
  if (!ok) return std::nullopt;
  // The sizes come in hundredths of a millimetre.
  auto mm = [](int v) { return v / 100.0; };
  // An A4 sheet arrives as 21000 by 29700 and leaves as 210.0 by 297.0.
  return Media{mm(size.width), mm(size.length), mm(size.left), mm(size.right), mm(size.top), mm(size.bottom)};
}

// What one job needs from creation to its end. dest points into the list held by all, so the list
// must live as long as the job. job stays 0 until the server has given a number; writing is true
// once the document has begun.
struct RawJob::Impl {
  int n = 0;
  cups_dest_t* all = nullptr;
  cups_dest_t* dest = nullptr;
  cups_dinfo_t* info = nullptr;
  int job = 0;
  std::string title;
  bool writing = false;
  bool failed = false;
  ~Impl() {
    if (info) cupsFreeDestInfo(info);
    cupsFreeDests(n, all);
  }
};

RawJob::RawJob() = default;
// After finish() there is no Impl left, so this cancels only a job still pending.
RawJob::~RawJob() { cancel(); }

bool RawJob::open() const { return impl_ && impl_->writing; }
int RawJob::id() const { return impl_ ? impl_->job : 0; }

bool RawJob::start(const std::string& printer, const std::string& title, std::string* error) {
  // If the document cannot be begun, startDocument cancels the job just created, so a failed start
  // leaves none waiting on the server.
  return create(printer, title, {}, error) && startDocument(CUPS_FORMAT_RAW, error);
}

bool RawJob::create(const std::string& printer, const std::string& title, const JobOptions& options,
                    std::string* error) {
  // A job still pending in this object is cancelled first; the object can be used again for the
  // next one.
  cancel();
  impl_ = std::make_unique<Impl>();
  Impl& j = *impl_;
  j.title = title;
  j.n = cupsGetDests2(CUPS_HTTP_DEFAULT, &j.all);
  for (int i = 0; i < j.n; ++i)
    if (!j.all[i].instance && printer == j.all[i].name) j.dest = &j.all[i];
  // Dropping the Impl frees the list and the queue details, and id() is 0 again. j must not be
  // used after it.
  auto fail = [&](std::string why) {
    if (error) *error = std::move(why);
    impl_.reset();
    return false;
  };
  if (!j.dest) return fail("brak kolejki " + printer);
  j.info = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, j.dest);
  if (!j.info) return fail(lastError());
  int n = 0;
  cups_option_t* opts = nullptr;
  // cupsAddOption returns the new count and may move the array, so both are carried along. A name
  // given twice keeps its last value.
  for (const auto& [name, value] : options) n = cupsAddOption(name.c_str(), value.c_str(), n, &opts);
  ipp_status_t st = cupsCreateDestJob(CUPS_HTTP_DEFAULT, j.dest, j.info, &j.job, title.c_str(), n, opts);
  cupsFreeOptions(n, opts);
  if (st != IPP_STATUS_OK) return fail(lastError());
  return true;
}

bool RawJob::startDocument(const std::string& format, std::string* error) {
  // Needs a created job whose document has not begun; a second document is refused.
  if (!impl_ || !impl_->job || impl_->writing) {
    if (error) *error = "zadanie wydruku nie jest otwarte";
    return false;
  }
  Impl& j = *impl_;
  // The closing 1 marks this as the job's last document. CONTINUE means the server is ready to
  // take the data.
  if (cupsStartDestDocument(CUPS_HTTP_DEFAULT, j.dest, j.info, j.job, j.title.c_str(), format.c_str(), 0, nullptr,
                            1) != HTTP_STATUS_CONTINUE) {
    if (error) *error = lastError();
    cupsCancelDestJob(CUPS_HTTP_DEFAULT, j.dest, j.job);
    impl_.reset();
    return false;
  }
  j.writing = true;
  return true;
}

bool RawJob::write(std::string_view data, std::string* error) {
  if (!impl_ || !impl_->writing || impl_->failed) {
    if (error) *error = "zadanie wydruku nie jest otwarte";
    return false;
  }
  // An empty block sends nothing, yet it is refused like any other when the job is closed or
  // failed.
  if (data.empty()) return true;
  if (cupsWriteRequestData(CUPS_HTTP_DEFAULT, data.data(), data.size()) != HTTP_STATUS_CONTINUE) {
    // The job stays in place, refusing further blocks, until finish() or cancel() ends it.
    impl_->failed = true;
    if (error) *error = lastError();
    return false;
  }
  return true;
}

bool RawJob::finish(std::string* error) {
  // A job created without a document is left as it is; cancel() or the destructor takes it back.
  if (!impl_ || !impl_->writing) return false;
  Impl& j = *impl_;
  bool ok = !j.failed && cupsFinishDestDocument(CUPS_HTTP_DEFAULT, j.dest, j.info) == IPP_STATUS_OK;
  if (!ok && error) *error = lastError();
  if (!ok) cupsCancelDestJob(CUPS_HTTP_DEFAULT, j.dest, j.job);
  // The object is free again whatever the result: a failed job has been cancelled, and id() must
  // be read before this call.
  impl_.reset();
  return ok;
}

void RawJob::cancel() {
  if (!impl_) return;
  Impl& j = *impl_;
  // The document is closed before the job is cancelled, so the connection is free.
  if (j.writing) cupsFinishDestDocument(CUPS_HTTP_DEFAULT, j.dest, j.info);
  // A number of 0 means create() stopped before the server accepted the job, so there is nothing
  // to cancel.
  if (j.job) cupsCancelDestJob(CUPS_HTTP_DEFAULT, j.dest, j.job);
  impl_.reset();
}

}  // namespace zux::os::spool
