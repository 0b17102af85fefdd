#pragma once
// The writer of the audit files (`TJPKDrvr`): the elements formatted by hand
// into an output buffer whose pieces go, checked one by one, to a file staged
// beside its target (os::StagedFile) and put in place only when the file is
// whole. One element a line, each line ending CR LF; values from code page 852
// to UTF-8 (jpkText) through a table over whole fields, escaped as libxml2's
// writer escapes them (& < > " and CR in texts; in attributes also tab and
// line feed, and characters past ASCII as references).
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/eval/value.hpp"
#include "platform/os/files.hpp"
#include "platform/xbase/money.hpp"

namespace zux::statutory {

// The namespaces of JPK_KR(1) in schema version 1-0 and of the two published
// schemas it imports, and the schema file the root names.
inline constexpr const char* kTnsNamespace = "http://jpk.mf.gov.pl/wzor/2016/03/09/03091/";
inline constexpr const char* kEtdNamespace =
    "http://crd.gov.pl/xml/schematy/dziedzinowe/mf/2016/01/25/eD/DefinicjeTypy/";
inline constexpr const char* kKckNamespace =
    "http://crd.gov.pl/xml/schematy/dziedzinowe/mf/2013/05/23/eD/KodyCECHKRAJOW/";
inline constexpr const char* kSchemaLocation = "http://jpk.mf.gov.pl/wzor/2016/03/09/03091/Schemat_JPK_KR(1)_v1-0.xsd";

struct JpkHeader;

class TJPKDrvr {
 public:
  // New.
  TJPKDrvr();
  // A file that Destroy did not put in place is removed.
  ~TJPKDrvr();
  TJPKDrvr(const TJPKDrvr&) = delete;
  TJPKDrvr& operator=(const TJPKDrvr&) = delete;

  // Create (kind "KR", date from, date to, folder by reference): the firm's form
  // and the file's name (JPKNAGL), the file, and the header and the firm's
  // section written; `folder` receives the folder chosen. Nothing when a step
  // was cancelled or the header could not be written (said).
  static std::unique_ptr<TJPKDrvr> Create(const std::string& kind, eval::Date from, eval::Date to,
                                          std::string& folder);
  // Destroy: the end tag of tns:JPK, then the file put in place. False, the
  // file removed, when any write failed.
  bool Destroy();

  // WriteElement (element, value, decimals): one element with the value as
  // elementText formats it; written also when the value is empty.
  bool WriteElement(const std::string& name, const eval::Value& value, std::optional<int> decimals = std::nullopt);
  // BeginNode (element, attribute, value): the start tag, with the attribute
  // when both are given; the name goes on aNodes.
  bool BeginNode(const std::string& name, const std::string& attribute = {}, const std::string& value = {});
  // EndNode: the end tag of the last name on aNodes.
  bool EndNode();

  // The same for the sections' own values: a code page 852 text (trimmed at
  // both ends), and a value already in the file's form (amounts, counters, dates).
  bool text(std::string_view name, std::string_view cp852);
  bool value(std::string_view name, std::string_view utf8);
  // An amount as amountText writes it, and a whole number.
  bool amount(std::string_view name, xbase::Money amount);
  bool number(std::string_view name, long n);

  // The XML declaration, the file's first line.
  bool declaration();
  // A start tag with its attributes (values in UTF-8) on a line of its own;
  // the name goes on aNodes.
  bool BeginNode(const std::string& name, const std::vector<std::pair<std::string, std::string>>& attributes);
  // One element with its attributes and its value (UTF-8) on one line.
  bool element(std::string_view name, const std::vector<std::pair<std::string, std::string>>& attributes,
               std::string_view utf8);

  // Opens the writer on a staged file already created (its temporary open);
  // the header is then written by writeHeader.
  bool open(std::unique_ptr<os::StagedFile> file);
  bool writeHeader(const JpkHeader& header);

  // The errno of the write that failed (0 while every write succeeded), and
  // the file's name as the user chose it (`cDir` + `cFile`).
  int error() const { return error_; }
  std::string shownPath() const { return cDir + cFile; }

  // The writer's data, as stored texts know them.
  bool lOK = false;    // the file is open and every write so far succeeded
  int nHandle = -1;    // the file's handle, which ZAPLJPK writes through
  std::string cDir;    // folder, as chosen
  std::string cFile;   // file name
  eval::Date dDataOd, dDataDo;
  std::string cRachOd, cRachDo;  // not used by JPK_KR
  std::vector<std::string> aNodes;

 private:
  friend bool ZAPLJPK(int handle, const std::string& name, const eval::Value& value, bool withValue, bool optional);
  struct Writer;
  bool line(std::string_view name, std::string_view utf8);
  bool start(std::string_view name, const std::vector<std::pair<std::string, std::string>>& attributes = {});
  bool started(std::string_view name);
  bool end();
  bool check();
  void close();

  std::unique_ptr<Writer> w_;
  std::unique_ptr<os::StagedFile> file_;
  int error_ = 0;
};

// ZAPLJPK (handle, element, value, with-value flag, optional flag): one line of
// the file open under the handle. With the value: start tag, value (from code
// page 852, escaped) and end tag, nothing for an empty value when optional;
// without it only the tag: the end tag for a name given as "/" + name. False
// when the handle names no open file or the write failed.
bool ZAPLJPK(int handle, const std::string& name, const eval::Value& value, bool withValue, bool optional = false);

}  // namespace zux::statutory
