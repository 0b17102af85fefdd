#pragma once
// The suite's shared register of settlement documents, the document turnover
// DOKOBROT (alias DOBR): the kinds of documents and the side of a cash report
// each goes to, and the document identifiers allocated through IDOBROT (alias
// IDOBR). Every module of the suite links these.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zux::payments {

inline constexpr int kTurnoverNumber = 65;
inline constexpr int kIdentifiersNumber = 64;
inline constexpr int kSettlementsNumber = 66;
inline constexpr int kCashReportsNumber = 67;
inline constexpr int kCashKindsNumber = 245;
inline constexpr int kCustomerAccountsNumber = 259;

// Kinds are two-letter codes; lists are codes separated by points.
inline constexpr const char* kCashBankKinds = "KP.KW.PP.PO.IP.IW.PW.PM.SP.SO.VP.VO";
inline constexpr const char* kInvoiceKinds = "FU.FO.FA.DO.KF.KD.FW.FP.RF.RD.PF.PD";
inline constexpr const char* kInterestNoteKinds = "NW.NO";

// Whether the kind is one of the list's codes.
bool kindIn(const std::string& kind, const std::string& list);

// The user's own kinds of DEROD: all of them, those of side "W" (they close the
// second side list) and the others (they close the first). INITDRDLIST reads
// the table (of the folder when given); the lists are read on first use and
// kept until read again or emptied.
void INITDRDLIST(const std::optional<std::string>& folder = std::nullopt);
void EMPTYDRDLIST();
std::string GETDRDLIST();
std::string GETDRDMALIST();
std::string GETDRDWNLIST();
// The two side lists with the user's kinds.
std::string firstSideKinds();
std::string secondSideKinds();

// Side classification; nothing when the kind is in neither list. True from
// DO_STRONA: the debit side of the cash report.
std::optional<bool> DO_STRONA(const std::string& kind, double value);
std::optional<bool> DO_RSTRONA(const std::string& kind, double value = 0);
std::optional<bool> DO_AKTSTRONA(const std::string& kind, double value = 0, bool bank = false);
int DZ_SIGN(const std::string& kind1, double value1, const std::string& kind2, double value2);
std::string UST_RODZ(const std::string& kind1, const std::string& kind2);

// A document identifier: five bytes of 0 to 127, the first most significant;
// the empty one is five NUL bytes.
struct DocId {
  std::array<uint8_t, 5> bytes{};
  static DocId fromText(const std::string& text);  // the first five bytes, NULs after a short text
  std::string text() const;
  bool empty() const;
  friend bool operator==(const DocId&, const DocId&) = default;
};
// The identifier after `id`, skipping the blank, the double quote and the
// apostrophe and identifiers of blank characters only; none after five bytes of
// 127 (the next would be the empty identifier again).
std::optional<DocId> nextDocId(const DocId& id);
// NEXTDOKID: the same, only with IDOBROT open (else the alert and nothing).
std::optional<DocId> NEXTDOKID(const DocId& id);
// KONWERTID: the numeric form, the sum of byte i × 128^(n−i).
double KONWERTID(const std::string& id);

// DO_NEW: a new identifier, stored in IDOBROT, and a new DOKOBROT record
// carrying it, left locked and current for the caller. False when no
// identifier could be had or the record not appended.
bool DO_NEW(bool noCommit = false);
// ADDIDOBR: appends a record with the identifier to DOKOBROT under a file lock.
bool ADDIDOBR(const std::string& id);
// DELIDOBR: the identifier's IDOBROT record blanked, emptied and deleted.
bool DELIDOBR(const std::string& id);
// REBUILDID: IDOBROT built again from DOKOBROT, the tables of `numbers` opened
// exclusively: 0 done, 1 an archive (nothing done), 2 the check failed.
int REBUILDID(const std::vector<int>& numbers = {kIdentifiersNumber, kTurnoverNumber}, bool check = false);
// OBSPRCHECKID: whether IDOBROT and DOKOBROT hold the same identifiers (in an
// archive: whether every document's is in IDOBROT).
bool OBSPRCHECKID();
// ISARC: an archive data set ("ARCDEF.DBF" in the installation folder).
bool ISARC();

void registerTurnoverFunctions();

}  // namespace zux::payments
