#pragma once
// The VAT white list: the tax authority's search service asked online for the
// accounts of a tax number or the tax number of an account, and the daily flat
// file of VAT payers (salted hashes only) brought as a 7z archive, unpacked by
// the archiver program, split into the active and exempt payers' hash lists and
// searched offline.
#include <string>

#include "netclients/webclient.hpp"
#include "platform/eval/value.hpp"

namespace zux::netclients {

class GetWL : public tavocurl {
 public:
  std::string className() const override { return "GETWL"; }
  bool send(std::string_view message, eval::Args& args, eval::Value& result) override;
  std::string cNIP, cRegon, cDate, cBAccount;
  int nFunc = 0;
  // The search `func` (1 account, 2 accounts, 3 tax number, 4 tax numbers, 5 REGON,
  // 6 REGONs) for the value, with the query after "?".
  void New(int func, const std::string& value, const std::string& query);
  void InitHeader() { tavocurl::InitHeader(REST_JSON); }
  std::string GetData();
};

// The service's addresses, the archiver program: settings with these defaults.
std::string whiteListBase();
std::string flatFileBase();
std::string archiverProgram();
// The flat-file folder (DIRINST + "BL_PP\") as a local path with its slash.
std::string flatFileFolder();

// {accounts, message, request time, request id}; empty after a failed exchange.
eval::Value GETRFROMBL(const std::string& nip, eval::Date date);
// {tax number, message, request time, request id}; empty after a failed exchange.
eval::Value GETFROMBL(const std::string& account, eval::Date date);
bool GETPP(eval::Date date);
bool PREPAREPP(eval::Date date);
// {tax number, message, date, "PP-" + date, digest}; empty without the hash files.
eval::Value VERYPP(const std::string& nip, const std::string& account, const std::string& date);
int PREPDIRPP(const std::string& date);

void registerWhiteListFunctions();

}  // namespace zux::netclients
