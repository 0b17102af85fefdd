#pragma once
// The two INI readers of the suite.
//
// TIniFile keeps the file as a list: sections with their keys, keys standing before
// the first section, and comment lines; look-ups ignore case; UpdateFile rewrites the
// whole file. TExtIniFile adds values kept as typed text. INI_FILE is the older
// reader the login logs use: exact names, a tab before each key on writing.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/eval/value.hpp"

namespace zux::session {

class TIniFile {
 public:
  // One {key, value} of a section or of the top; a comment line is kept with an
  // empty key and the line as its value.
  struct Pair {
    std::string key;
    std::string value;
    bool comment = false;
  };
  // An item of Contents: a section with its keys, a key before the first section,
  // or a comment line before the first section.
  struct Item {
    bool section = false;
    std::string name;         // section name, or key (empty for a comment)
    std::string value;        // the key's value, or the comment line
    std::vector<Pair> keys;   // a section's keys
    bool comment = false;
  };

  std::string FileName;
  std::vector<Item> Contents;

  // Reads the file (created empty when missing). An empty name prints
  // "No filename passed to TIniFile():New()" to the error output and gives null;
  // a file that can be neither read nor created gives null as well.
  static std::shared_ptr<TIniFile> New(const std::string& file);
  virtual ~TIniFile() = default;

  std::string ReadString(std::string_view section, std::string_view key, std::string_view deflt = "") const;
  void WriteString(std::string_view section, std::string_view key, std::string_view value);
  double ReadNumber(std::string_view section, std::string_view key, double deflt = 0) const;
  void WriteNumber(std::string_view section, std::string_view key, double value);
  eval::Date ReadDate(std::string_view section, std::string_view key, eval::Date deflt = {}) const;
  void WriteDate(std::string_view section, std::string_view key, eval::Date value);
  bool ReadBool(std::string_view section, std::string_view key, bool deflt = false) const;
  void WriteBool(std::string_view section, std::string_view key, bool value);
  std::vector<std::string> ReadSection(std::string_view section) const;
  std::vector<std::string> ReadSections() const;
  void DeleteKey(std::string_view section, std::string_view key);
  void EraseSection(std::string_view section);
  // Rewrites the whole file (through a temporary file, so never half); false on failure.
  bool UpdateFile() const;

  // The contents parsed from the bytes of a file (used by New).
  static std::vector<Item> parse(std::string_view data);
  // The bytes UpdateFile writes.
  std::string render() const;

 protected:
  TIniFile() = default;
  const Item* findSection(std::string_view name) const;
  Item* findSection(std::string_view name);
  const std::string* findValue(std::string_view section, std::string_view key) const;
  bool load(const std::string& file);
};

class TExtIniFile : public TIniFile {
 public:
  static std::shared_ptr<TExtIniFile> New(const std::string& file);
  // The value read back from its typed text; the default when the key is missing.
  eval::Value ReadArray(std::string_view section, std::string_view key, const eval::Value& deflt = {}) const;
  void WriteArray(std::string_view section, std::string_view key, const eval::Value& value);
};

// The older INI reader: INIFILE(name, mode) then OPENFILE.
class INI_FILE {
 public:
  struct Entry {
    int kind = 2;  // 2 a section, 1 a comment line
    std::string name;
    std::vector<std::pair<std::string, std::string>> keys;
  };
  // Slots: file name, handle, write mode (0 read only; 1 or 2 writable), error code, contents.
  std::string NAME;
  int HANDLE = -1;
  int WRITE = 0;
  int ERROR = 0;
  std::vector<Entry> contents;

  INI_FILE(std::string name, int mode) : NAME(std::move(name)), WRITE(mode) {}
  ~INI_FILE();
  INI_FILE(const INI_FILE&) = delete;
  INI_FILE& operator=(const INI_FILE&) = delete;

  // Opens and reads the file; structure errors are reported in the alert box and
  // their lines skipped. False (with ERROR set) when it cannot be opened.
  bool OPENFILE();
  bool ISOPEN() const { return HANDLE >= 0; }
  std::string GETVALUE(std::string_view section, std::string_view key, std::string_view deflt = "") const;
  bool SETVALUE(std::string_view section, std::string_view key, std::string_view value);
  // Writes the file back when writable, then closes it; false when the write failed.
  bool CLOSE();
  int SECTIONS() const;
  std::string SECNAME(int n) const;      // 1-based; "" outside
  int PARAMS(int section) const;         // number of keys of section n
  std::string PARNAM(int section, int n) const;
  std::string value(int section, int n) const;  // the message "2": a value by position

  // The contents parsed from the bytes; messages of structure errors go to `errors`.
  void parse(std::string_view data, std::vector<std::string>* errors);
  std::string render() const;

 private:
  const Entry* section(int n) const;
};

std::shared_ptr<INI_FILE> INIFILE(const std::string& name, int mode);

// Registers the readers with the evaluator: TINIFILE() and TEXTINIFILE() give an
// object that NEW(file) fills, INIFILE(name, mode) the older reader; stored texts
// send them their members as messages (obj:READSTRING(section, key, default)).
void registerIniFunctions();

}  // namespace zux::session
