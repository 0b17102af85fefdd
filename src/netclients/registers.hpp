#pragma once
// Clients of the public registers a business partner is checked or filled in
// from (the tax authority's VAT-status service, the EU's VAT number check, the
// statistics office's company register, the business-activity register's data
// store), of the online-shop platform's SOAP API, and a small FTP fetcher. The
// requests are built as text, every value escaped for XML; every address is a
// named parameter; keys come from the user's secret files and session settings
// and are masked in every trace.
#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "netclients/webclient.hpp"
#include "platform/eval/value.hpp"

namespace zux::netclients {

// The services' addresses (each the default of its named parameter) as the
// services publish them.
std::string serviceAddress(const char* setting);

class FromMF : public tavocurl {
 public:
  std::string className() const override { return "FROMMF"; }
  bool send(std::string_view message, eval::Args& args, eval::Value& result) override;
  std::string cNIP, cMsgText, cMsgCode;
  void New(const std::string& nip);
  void InitHeader();
  // Sends the query; false when nothing was sent or the exchange failed.
  bool MFExecute();
  void GetWeryNIP();
};

class FromVIES : public tavocurl {
 public:
  std::string className() const override { return "FROMVIES"; }
  bool send(std::string_view message, eval::Args& args, eval::Value& result) override;
  std::string cNIP, cCntry, cKey, cValid, cName, cAddress, cError;
  // The country code and the number as one text.
  void New(const std::string& countryAndNumber);
  void InitHeader();
  bool VIESExecute();
  void GetWeryVIES();
};

class FromBIR : public tavocurl {
 public:
  std::string className() const override { return "FROMBIR"; }
  bool send(std::string_view message, eval::Args& args, eval::Value& result) override;
  std::string cNIP, cREGON, cSessionId, cLogin;
  std::array<std::string, 17> aBIRData;
  void New(const std::string& nip, const std::string& key);
  bool InitSession();
  void InitHeader();
  bool Login();
  bool Logout();
  bool GetData();
  bool GetAllData();
  void GetValue(const std::string& parameter);
  std::string BIRExecute(int method = 0);
  void BIRSecExecute(int method);
  // The address in use: production while GUSLOG holds a key, else the test service.
  std::string endpoint() const;

 protected:
  void SetRaport();
  int nMethod = 1;
  std::string cTyp, cSilos, cBIRFlag, cRaport;

 public:
  const std::string& report() const { return cRaport; }
};

class FromCEIDG : public tavocurl {
 public:
  std::string className() const override { return "FROMCEIDG"; }
  bool send(std::string_view message, eval::Args& args, eval::Value& result) override;
  std::string cNIP, cKey;
  void New(const std::string& nip, const std::string& token);
  void InitHeader();
  bool CEIDGExecute();
  void GetDataCEIDG();
};

class GetIdo : public tavocurl {
 public:
  std::string className() const override { return "GETIDO"; }
  bool send(std::string_view message, eval::Args& args, eval::Value& result) override;
  std::string cLogin, cPassword, cIdent, cFileWe, cFileWy, cSetXML;
  int nIdReq = 0;
  // False (after its message) without a shop login or password: no object.
  bool New(const std::string& ident, int kind);
  void initHeader();
  std::string IdoExecute();
};

class GetFTP : public eval::Object {
 public:
  GetFTP() = default;
  ~GetFTP() override;
  GetFTP(const GetFTP&) = delete;
  GetFTP& operator=(const GetFTP&) = delete;
  std::string className() const override { return "GETFTP"; }
  bool send(std::string_view message, eval::Args& args, eval::Value& result) override;
  void* hCurl = nullptr;
  std::string cEndPointURL;
  long Error = 0;
  std::string ErrorMsg;
  bool New(const std::string& address);
  bool InitSession();
  void Reset();
  // The listing of the address into "dir_ftp.111"; the session ends.
  bool GetDir();
  // The file at the address into the archive in the subfolder "ftp"; the session ends.
  bool DownLoad();
  bool EndSession();
};
// Where DownLoad puts the file, in the current folder.
extern const char* const kFtpArchive;

// The shop's authentication key: sha1(YYYYMMDD + sha1(password)), lowercase hex.
std::string idoKey(const std::string& password, eval::Date day);
// The message split for the confirmation's two lines (after the last blank at
// or before position 70 when longer than 70).
std::pair<std::string, std::string> splitForTwoLines(const std::string& message);
// The secret files beside the statistics office's key.
std::optional<std::string> readSecretKey(const char* name);

std::optional<std::string> VERYNIPAPI(const eval::Value& nip, std::string& message, bool show);
std::optional<std::string> VERYNIP(const eval::Value& nip, std::string& message, bool show, int print);
bool VERYVIESAPI(const eval::Value& text, std::string& message, bool show);
eval::Value GETFROMBIR(const eval::Value& nip, bool display);
void GETFROMCEIDG(const eval::Value& nip);
eval::Value GETIDOSELL(const eval::Value& ident, int kind);
eval::Value GETIDOORDER(const eval::Value& ident);
eval::Value GETIDOCLIENT(const eval::Value& number);

// The customer fields GETIDOCLIENT reads, in the order of its list.
extern const std::vector<const char*> kIdoClientFields;

void registerRegisterClientFunctions();

}  // namespace zux::netclients
