#pragma once
// The browse of the change audit trail and the boxes that show the lists of
// watched tables.
#include <memory>
#include <string>

namespace zux::session {

// The audit table opened for a browse in one of its five orders (1 by table, 2
// by user, 3 by date, 4 by field, 5 by symbol) with a temporary index of its
// own: a name no other process has, in this user's private folder, removed when
// the browse ends, however it ends. The table is closed and the caller's work
// area selected again at the end. ok() is false when the table is not there or
// cannot be opened.
class AuditBrowse {
 public:
  explicit AuditBrowse(int order);
  ~AuditBrowse();
  AuditBrowse(const AuditBrowse&) = delete;
  AuditBrowse& operator=(const AuditBrowse&) = delete;

  bool ok() const { return area_ != 0; }
  int area() const { return area_; }
  const std::string& indexFile() const { return index_; }

 private:
  int previous_ = 0;
  int area_ = 0;
  std::string base_;
  std::string index_;
};

// POKAZZMIA: the order choice and the browse.
void POKAZZMIA();
// The text of the list box of a kind ('A', 'D', 'K'), and the boxes.
std::string watchedListText(char kind);
void LZBA();
void LZBD();
void LZBK();

// Registers POKAZZMIA, LZBA, LZBD and LZBK.
void registerAuditViewFunctions();

}  // namespace zux::session
