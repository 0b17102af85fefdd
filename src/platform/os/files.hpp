#pragma once
// Writing a file whole. Readers see either the old contents or the new, never a
// part, and a crash or a full disk leaves the old file as it was: the bytes go to
// a temporary file of a unique name in the same folder, which is written, synced
// and then renamed over the target; the folder is synced last so that the rename
// itself survives a crash.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zux::os {

// What happens when the target already exists.
enum class IfExists {
  replace,  // the new contents replace it
  keep,     // it stays and the write fails with EEXIST (a file created once)
};

// How far a whole-file write waits for the disk.
enum class Durability {
  synced,       // the file and then its folder are synced: the new contents survive a crash
  rebuildable,  // nothing is synced: readers still see the old or the new contents whole,
                // but after a crash the file may be missing, empty or cut short. Only for
                // files that are made again from others when found so (caches).
};

// The steps of a write, in order; a failure names the one that failed.
enum class WriteStep { create, write, sync, rename, syncFolder };

struct WriteResult {
  int error = 0;                       // errno of the failed step; 0 when written
  WriteStep step = WriteStep::create;  // the failed step
  explicit operator bool() const { return error == 0; }
};

// Writes `bytes` as the whole file `path`. On any failure before the rename the
// temporary file is removed and the old file is untouched. A failed sync of the
// folder after the rename is reported too: the new contents are then in place but
// may not survive a crash.
WriteResult writeFileAtomically(const std::string& path, std::string_view bytes,
                                IfExists ifExists = IfExists::replace, Durability durability = Durability::synced);

// The whole contents of a file; nullopt when it cannot be opened.
std::optional<std::string> readWholeFile(const std::string& path);

// Creates a new file beside `path` under a name no other writer uses (the
// target's name, ".tmp-" and random letters, created exclusively): 0 with the
// name in `tmp` and the descriptor, open for reading and writing, in `fd`; else
// the errno. The temporary of a whole-file write, and of a file the table engine
// builds aside and renames over its target. It carries the writer's sign of
// life (holdTemporary below) while `fd` is open; the temporaries killed writers
// left of the same target are removed first.
int createBeside(const std::string& path, std::string& tmp, int& fd);

// A temporary file carries its writer's sign of life while the writer keeps it
// open: a shared lock on one byte far beyond its data (2^32 and more), which the
// system drops when the process ends, however it ends, here or on another
// machine over a network file system. createBeside puts it on every file it
// makes and the writers keep the descriptor open until the file has its final
// name, so a temporary nobody holds is one a killed process left.
enum class HoldResult {
  held,         // the sign is on the file
  lost,         // a sweeper took the file first (it is gone): make another
  unsupported,  // the file system keeps no locks: nothing tells the file's life
};
HoldResult holdTemporary(int fd, const std::string& path);
// Removes `path`, and first the files `with` that belong to it, when no live
// writer holds its sign; true when removed. A file whose life cannot be told is
// left.
bool removeIfAbandoned(const std::string& path, const std::vector<std::string>& with = {});
// Removes the temporaries (names createBeside makes) that killed writers left
// in a host folder; `of` not empty: only those of the file of that name.
// The number removed.
int removeAbandonedTemporaries(const std::string& folder, const std::string& of = {});

// Copies a file whole the same way (the copy written beside the target, synced,
// renamed over it); a failure leaves the old target. 0 or the errno.
int copyFileAtomically(const std::string& from, const std::string& to);

// Renames a file without replacing an existing target (renameat2 with
// RENAME_NOREPLACE): 0 when renamed, else the errno (EEXIST for a target that is there).
int renameNoReplace(const std::string& from, const std::string& to);

// A file written in pieces and put in place whole: the one way a file made for
// the user (a print file, an export, a PDF, a bank's file, an audit file) is
// written. The pieces go to a temporary file beside the target (createBeside),
// each write checked; commit() syncs it, renames it over the target and syncs
// the folder. A file never committed is removed (abandon(), or the destructor),
// so a failure or a kill half way leaves the old file, or none, under the
// target's name, never a part. The test faults below apply to each piece as to
// a whole-file write; the crash points "staged_file.first_piece" (after the
// first piece is written) and "staged_file.before_rename" let tests kill a
// writer half way.
class StagedFile {
 public:
  explicit StagedFile(std::string target) : target_(std::move(target)) {}
  ~StagedFile() { abandon(); }
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;

  // Creates the temporary: 0, or the errno.
  int open();
  // Appends the bytes: 0, or the errno (then every later write fails with it).
  int write(std::string_view bytes);
  // Appends the whole contents of the file `from` (the target itself, for a
  // file that goes on after what it holds): 0, or the errno.
  int writeFrom(const std::string& from);
  // Puts the file in place; on a failure before the rename the temporary is removed.
  WriteResult commit();
  // Removes the temporary (nothing once committed).
  void abandon();

  const std::string& target() const { return target_; }
  const std::string& temporary() const { return tmp_; }
  int descriptor() const { return fd_; }

 private:
  // Counts a piece written; the first one passes the crash point.
  void written();

  std::string target_, tmp_;
  int fd_ = -1;
  int error_ = 0;
  bool wroteAny_ = false;
};

// What a name holds before a change that may be taken back (an output that turns
// out to have nothing to print): keep() gives its bytes a second name beside it
// (a hard link: nothing is copied), restore() puts them back under the name, or
// removes the name when there was no file, and forget() drops the second name,
// the file under the name staying as it is. A process killed between leaves the
// second name, ".tmp-" and random letters, as a stray temporary.
class FileBackup {
 public:
  FileBackup() = default;
  ~FileBackup() { forget(); }
  FileBackup(const FileBackup&) = delete;
  FileBackup& operator=(const FileBackup&) = delete;

  // Keeps what `path` holds now (a forgotten earlier backup first): 0, or the errno.
  int keep(const std::string& path);
  bool keeping() const { return !path_.empty(); }
  // The name holds what it held at keep() again: 0, or the errno. The backup is
  // forgotten afterwards either way.
  int restore();
  void forget();

 private:
  std::string path_, link_;
  int life_ = -1;  // holds the kept copy's sign of life: no sweep takes it
};

// For tests: called before each step; a non-zero errno fails that step as if the
// system had returned it. nullptr (the default) fails nothing.
using WriteFault = int (*)(WriteStep step);
void setWriteFault(WriteFault fault);

// One version of a file, for a cache of what it holds: its device, inode, size
// and modification time (all zero when it cannot be seen). Two writes within the
// file system's time step can leave the same stamp: one taken too soon after the
// last write is not `settled`, and a cache should read the file again.
struct FileStamp {
  unsigned long long device = 0, inode = 0;
  long long size = -1, seconds = 0, nanoseconds = 0;
  bool settled = false;
  bool operator==(const FileStamp& o) const {
    return device == o.device && inode == o.inode && size == o.size && seconds == o.seconds &&
           nanoseconds == o.nanoseconds;
  }
};
FileStamp fileStamp(const std::string& path);

}  // namespace zux::os
