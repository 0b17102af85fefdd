#pragma once
// The life of a local test server written in python3: the script started with
// its arguments as a child process, ready once it has written the port it
// listens on into the file "port" of its folder, killed at the end.
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace zux::testing {

// The end of every server script: its `server` (a socketserver in `folder`)
// announces its port and serves at most `limit` requests.
inline constexpr const char* kServeLoop = R"PY(
server.timeout = 30
with open(os.path.join(folder, 'port.tmp'), 'w') as f:
    f.write(str(server.server_address[1]))
os.rename(os.path.join(folder, 'port.tmp'), os.path.join(folder, 'port'))
for _ in range(limit):
    server.handle_request()
)PY";

class PythonServer {
 public:
  PythonServer() = default;
  PythonServer(const PythonServer&) = delete;
  PythonServer& operator=(const PythonServer&) = delete;
  ~PythonServer() { stop(); }

  void stop() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
  }
  int port() const { return port_; }

 protected:
  // False when the server did not come up within five seconds.
  bool launch(const std::filesystem::path& folder, const std::filesystem::path& script, const std::vector<std::string>& args) {
    stop();
    std::filesystem::remove(folder / "port");
    pid_ = ::fork();
    if (pid_ == 0) {
      std::vector<std::string> all{"python3", script.string()};
      all.insert(all.end(), args.begin(), args.end());
      std::vector<char*> argv;
      for (std::string& a : all) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execv("/usr/bin/python3", argv.data());
      ::_exit(127);
    }
    for (int i = 0; i < 200; ++i) {
      std::ifstream in(folder / "port");
      if (in >> port_) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return false;
  }

  int port_ = 0;

 private:
  pid_t pid_ = -1;
};

}  // namespace zux::testing
