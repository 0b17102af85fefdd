#pragma once
// A private CUPS scheduler for the printing tests: its own configuration, socket
// and port under a temporary folder, file devices allowed, and queues that take
// raw jobs and write them whole to a file (a pass-through filter of its own, as
// the scheduler runs no program for a job without one); a PDF queue stands for a
// page printer. CUPS_SERVER and CUPS_SERVERROOT point the process's client
// library at it.
#include <signal.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/capture.hpp"
#include "support/temp_dir.hpp"

namespace zux::testing {

class PrivateCups {
 public:
  PrivateCups() {
    namespace fs = std::filesystem;
    root_ = dir_.path();
    for (const char* d : {"spool", "cache", "state", "tmp", "log", "out", "bin/filter", "bin/backend"})
      fs::create_directories(root_ / d);
    fs::permissions(root_ / "out", fs::perms::all);
    fs::permissions(root_, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    // The scheduler's helper programs stay the system's; filters are ours.
    fs::create_directory_symlink("/usr/lib/cups/daemon", root_ / "bin/daemon");
    fs::create_directory_symlink("/usr/lib/cups/notifier", root_ / "bin/notifier");
    write("bin/filter/zuxcopy", "#!/bin/sh\nif [ -n \"$6\" ]; then exec cat \"$6\"; else exec cat; fi\n");
    fs::permissions(root_ / "bin/filter/zuxcopy", fs::perms::owner_all | fs::perms::group_read |
                                                      fs::perms::group_exec | fs::perms::others_read |
                                                      fs::perms::others_exec);
    write("raw.ppd",
          "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n*LanguageVersion: English\n"
          "*LanguageEncoding: ISOLatin1\n*PCFileName: \"ZUXRAW.PPD\"\n*Manufacturer: \"ZUX\"\n*Product: \"(ZUX)\"\n"
          "*ModelName: \"ZUX raw\"\n*ShortNickName: \"ZUX raw\"\n*NickName: \"ZUX raw\"\n"
          "*PSVersion: \"(3010.000) 0\"\n*cupsFilter: \"application/vnd.cups-raw 0 zuxcopy\"\n"
          "*OpenUI *PageSize: PickOne\n*DefaultPageSize: A4\n*PageSize A4: \"\"\n*CloseUI: *PageSize\n"
          "*DefaultImageableArea: A4\n*ImageableArea A4: \"0 0 595 842\"\n*DefaultPaperDimension: A4\n"
          "*PaperDimension A4: \"595 842\"\n");
    // A page printer taking PDF as it comes, its paper A4 with 12 pt it cannot print on.
    write("pdf.ppd",
          "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n*LanguageVersion: English\n"
          "*LanguageEncoding: ISOLatin1\n*PCFileName: \"ZUXPDF.PPD\"\n*Manufacturer: \"ZUX\"\n*Product: \"(ZUX)\"\n"
          "*ModelName: \"ZUX pdf\"\n*ShortNickName: \"ZUX pdf\"\n*NickName: \"ZUX pdf\"\n"
          "*PSVersion: \"(3010.000) 0\"\n*cupsFilter: \"application/pdf 0 zuxcopy\"\n"
          "*OpenUI *PageSize: PickOne\n*DefaultPageSize: A4\n*PageSize A4: \"\"\n"
          "*CloseUI: *PageSize\n*DefaultImageableArea: A4\n*ImageableArea A4: \"12 12 583 830\"\n"
          "*DefaultPaperDimension: A4\n*PaperDimension A4: \"595 842\"\n");
    socket_ = (root_ / "cups.sock").string();
    int port = freePort();
    write("cupsd.conf", "Listen " + socket_ + "\nListen 127.0.0.1:" + std::to_string(port) +
                            "\nLogLevel warn\nBrowsing No\nWebInterface No\nDefaultAuthType None\n"
                            "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                            "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n");
    std::string r = root_.string();
    write("cups-files.conf", "FileDevice Yes\nServerRoot " + r + "\nServerBin " + r + "/bin\nRequestRoot " + r +
                                 "/spool\nCacheDir " + r + "/cache\nStateDir " + r + "/state\nTempDir " + r +
                                 "/tmp\nErrorLog " + r + "/log/error_log\nAccessLog " + r +
                                 "/log/access_log\nPageLog " + r + "/log/page_log\nPrintcap " + r + "/printcap\n");
    pid_ = ::fork();
    if (pid_ == 0) {
      std::string conf = r + "/cupsd.conf", files = r + "/cups-files.conf";
      ::execl("/usr/sbin/cupsd", "cupsd", "-f", "-c", conf.c_str(), "-s", files.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    for (const char* v : {"CUPS_SERVER", "CUPS_SERVERROOT"})
      if (const char* now = std::getenv(v)) saved_.emplace_back(v, now);
    ::setenv("CUPS_SERVER", socket_.c_str(), 1);
    ::setenv("CUPS_SERVERROOT", r.c_str(), 1);
    for (int i = 0; i < 400 && !ready(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  // The scheduler stops; the process's client library points where it did before.
  ~PrivateCups() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
    ::unsetenv("CUPS_SERVER");
    ::unsetenv("CUPS_SERVERROOT");
    for (const auto& [v, value] : saved_) ::setenv(v, value.c_str(), 1);
  }
  PrivateCups(const PrivateCups&) = delete;
  PrivateCups& operator=(const PrivateCups&) = delete;

  // A TCP port nobody listens on now.
  static int freePort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
      port = ntohs(a.sin_port);
    ::close(fd);
    return port ? port : 20000 + static_cast<int>(::getpid() % 20000);
  }

  // True when the scheduler answers on its socket.
  bool ready() const {
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::snprintf(a.sun_path, sizeof a.sun_path, "%s", socket_.c_str());
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
  }
  // A raw queue writing each job to out/<file>.
  bool addQueue(const std::string& name, const std::string& file) {
    return run("/usr/sbin/lpadmin -p '" + name + "' -E -v 'file://" + outFile(file) + "' -P '" +
               (root_ / "raw.ppd").string() + "'") == 0;
  }
  // A page printer's queue (PDF, 12 pt margins) writing each job to out/<file>.
  bool addPdfQueue(const std::string& name, const std::string& file) {
    return run("/usr/sbin/lpadmin -p '" + name + "' -E -v 'file://" + outFile(file) + "' -P '" +
               (root_ / "pdf.ppd").string() + "'") == 0;
  }
  int run(const std::string& cmd) const { return std::system((cmd + " >/dev/null 2>&1").c_str()); }
  std::string outFile(const std::string& file) const { return (root_ / "out" / file).string(); }
  // Waits until no job is pending (at most 10 s).
  bool waitIdle() const {
    for (int i = 0; i < 400; ++i) {
      std::string out = capture("/usr/bin/lpstat -o 2>/dev/null");
      if (out.find_first_not_of(" \n") == std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return false;
  }
  std::string read(const std::string& file) const { return readFile(outFile(file)); }
  const std::filesystem::path& root() const { return root_; }

 private:
  void write(const std::string& name, const std::string& content) const {
    std::ofstream(root_ / name, std::ios::binary) << content;
  }

  TempDir dir_;
  std::filesystem::path root_;
  std::string socket_;
  pid_t pid_ = -1;
  std::vector<std::pair<const char*, std::string>> saved_;
};

}  // namespace zux::testing
