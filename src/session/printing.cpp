#include "session/printing.hpp"

#include "session/account_lists.hpp"
#include "session/mail.hpp"
#include "session/reporting.hpp"

namespace zux::session {

Printing& printing() {
  // Per process: installed at start-up before any other thread runs; only read afterwards.
  static Printing p;
  return p;
}

Mail& mail() {
  // Per process, as the printing services.
  static Mail m;
  return m;
}

Reporting& reporting() {
  // Per process, as the printing services.
  static Reporting r;
  return r;
}

JournalChoice& journalChoice() {
  // Per process, as the printing services.
  static JournalChoice c;
  return c;
}

AccountLists& accountLists() {
  // Per process, as the printing services.
  static AccountLists l;
  return l;
}

}  // namespace zux::session
