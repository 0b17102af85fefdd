#pragma once
// The printing spool as Linux gives it: the CUPS destinations of the user (the
// server named by CUPS_SERVER, else the local one), the user's own default
// destination, the state of a queue, and raw jobs written in blocks.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zux::os::spool {

struct Destinations {
  std::vector<std::string> names;  // in the server's order
  std::string defaultName;         // "" when there is none
};
// The installed printers; nullopt when the server cannot be reached (*error: why).
std::optional<Destinations> destinations(std::string* error = nullptr);
// Makes the destination the user's own default (lpoptions); false when unknown.
bool setUserDefault(const std::string& name);

// What keeps a queue from printing now.
struct QueueState {
  bool found = false;
  bool stopped = false;
  bool offline = false;
  bool mediaEmpty = false;
  bool ready() const { return found && !stopped && !offline && !mediaEmpty; }
};
QueueState queueState(const std::string& name);

// The queue's default paper: its size and the margins it cannot print on, in
// millimetres; nullopt when the queue is unknown or says nothing.
struct Media {
  double width = 0, length = 0;
  double left = 0, right = 0, top = 0, bottom = 0;
};
std::optional<Media> defaultMedia(const std::string& name);

// Job attributes asked for at creation ("media", "orientation-requested",
// "printer-resolution", ...), name and value as the IPP text form has them.
using JobOptions = std::vector<std::pair<std::string, std::string>>;

// A job: created at start, its one document written in blocks, finished or
// cancelled. A write refused by the server fails the job; everything after it
// is refused too. `start` sends raw bytes; a job whose document is made later
// (pages rendered first) is created with `create` and its document begun with
// `startDocument` in the document's format (a MIME type, "application/pdf").
class RawJob {
 public:
  RawJob();
  ~RawJob();  // cancels a job that was not finished
  RawJob(const RawJob&) = delete;
  RawJob& operator=(const RawJob&) = delete;

  bool start(const std::string& printer, const std::string& title, std::string* error = nullptr);
  bool create(const std::string& printer, const std::string& title, const JobOptions& options,
              std::string* error = nullptr);
  bool startDocument(const std::string& format, std::string* error = nullptr);
  bool write(std::string_view data, std::string* error = nullptr);
  bool finish(std::string* error = nullptr);
  void cancel();
  int id() const;
  bool open() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace zux::os::spool
