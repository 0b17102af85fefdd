#pragma once
// The binary file object: one operating-system file handle with its name, the
// last error (as the suite's DOS code), a running position, the byte count of the
// last transfer and the data of the last read. Every operation answers true or
// false and leaves the details in the members, so a caller tests one value and
// reads ERROR only when it needs the cause. No operation shows a message.
//
// Writes are gathered in a buffer and reach the file when it fills, before any
// other operation and at CLOSE; POSITION and COUNT count the bytes as written. A
// write the system refuses later is reported by the call that meets it (the next
// WRITE, SEEK, READ, CLOSE or ERASE returns false with ERROR set), and POSITION
// then goes back to what the file really holds.
#include <memory>
#include <string>
#include <string_view>

#include "platform/eval/value.hpp"

namespace zux::session {

class BINARYFILE : public eval::Object {
 public:
  BINARYFILE() = default;
  ~BINARYFILE() override;
  BINARYFILE(const BINARYFILE&) = delete;
  BINARYFILE& operator=(const BINARYFILE&) = delete;
  std::string className() const override { return "BINARYFILE"; }

  // The members: read only.
  const std::string& FILENAME() const { return fileName_; }
  int HANDLE() const { return handle_; }
  int ERROR() const { return error_; }
  long long POSITION() const { return position_; }
  long long COUNT() const { return count_; }
  const std::string& BUFFER() const { return buffer_; }

  // `name` is a local path; FILENAME keeps it trimmed and in upper case.
  bool CREATE(std::string_view name, int attribute = 0);
  // Mode 0 read only, 1 write only, 2 read and write.
  bool OPEN(std::string_view name, int mode = 0);
  bool APPEND(std::string_view name);
  bool CLOSE();
  // Origin 0 start, 1 current, 2 end.
  bool SEEK(long long offset, int origin = 0);
  bool READ(long long n);
  bool WRITE(std::string_view text);
  bool ERASE();

 private:
  bool begin(std::string_view name);
  bool openWith(int flags);
  // The start of a transfer: no count, no data, an open file with nothing pending.
  bool ready();
  // Writes the gathered bytes; false (ERROR set, POSITION the real one) on failure.
  bool flush();
  void fail(int err);

  std::string fileName_;
  std::string path_;
  int handle_ = -1;
  int error_ = 0;
  long long position_ = 0;
  long long count_ = 0;
  std::string buffer_;
  std::string pending_;  // written, not yet on the file
};
using BinaryFilePtr = std::shared_ptr<BINARYFILE>;

// FILENEW(): a new closed object.
BinaryFilePtr FILENEW();

}  // namespace zux::session
