#pragma once
// A local HTTPS server for the web-service clients' tests: python3's http.server
// over ssl on 127.0.0.1, its certificate (for the name "localhost" only) signed by
// a throw-away CA made with openssl at start; canned answers per path, every
// request recorded, at most a bounded number served; an answer may come late, or
// slowly in pieces. A second CA that signed nothing stands for an untrusted
// chain. A service that keeps state (a session) is given as python code: its
// route(method, path, headers, body) answers (status, bytes), or None for the
// canned answers.
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "support/python_server.hpp"
#include "support/run_command.hpp"

namespace zux::testing {

class HttpsServer : public PythonServer {
 public:
  struct Answer {
    int status = 200;
    std::string body;
    int delaySeconds = 0;  // the request is accepted and answered only after this
    // The body sent in pieces of this many bytes with a pause after each (0: at once).
    int pieceBytes = 0;
    int pauseMs = 0;
  };

  // Certificates and the server script in `dir`.
  explicit HttpsServer(const std::filesystem::path& dir) : dir_(dir) {
    std::filesystem::create_directories(dir_);
    const std::string d = "'" + dir_.string() + "'";
    const std::string quiet = " >/dev/null 2>&1";
    run("cd " + d + " && openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.crt -days 2 -subj '/CN=ZUX test CA'" + quiet);
    run("cd " + d + " && openssl req -x509 -newkey rsa:2048 -nodes -keyout other.key -out other.crt -days 2 -subj '/CN=Other CA'" + quiet);
    run("cd " + d + " && openssl req -newkey rsa:2048 -nodes -keyout srv.key -out srv.csr -subj '/CN=localhost'" + quiet);
    std::ofstream(dir_ / "san.ext") << "subjectAltName=DNS:localhost\n";
    run("cd " + d + " && openssl x509 -req -in srv.csr -CA ca.crt -CAkey ca.key -CAcreateserial -out srv.crt -days 2 -extfile san.ext" + quiet);
    std::ofstream(dir_ / "server.py") << kScript << kServeLoop;
  }

  void answer(const std::string& path, Answer a) { answers_[path] = std::move(a); }
  // The python code of a stateful service (defines route; may keep globals).
  void handler(const std::string& python) { handler_ = python; }

  // Starts serving at most `requests` requests; false when it did not come up.
  bool start(int requests = 20) {
    stop();
    std::ofstream routes(dir_ / "routes.txt", std::ios::binary);
    int n = 0;
    for (const auto& [path, a] : answers_) {
      std::string file = "body" + std::to_string(++n);
      std::ofstream(dir_ / file, std::ios::binary) << a.body;
      routes << path << '\t' << a.status << '\t' << a.delaySeconds << '\t' << file << '\t' << a.pieceBytes << '\t'
             << a.pauseMs << '\n';
    }
    routes.close();
    std::ofstream(dir_ / "handler.py", std::ios::binary) << handler_;
    for (int i = 1; std::filesystem::remove(dir_ / ("req" + std::to_string(i) + ".body")); ++i) {
    }
    std::filesystem::remove(dir_ / "requests.log");
    return launch(dir_, dir_ / "server.py", {dir_.string(), std::to_string(requests)});
  }

  // The base address under the certificate's name, and under an address the
  // certificate does not name.
  std::string base() const { return "https://localhost:" + std::to_string(port_); }
  std::string wrongHost() const { return "https://127.0.0.1:" + std::to_string(port_); }
  std::string ca() const { return (dir_ / "ca.crt").string(); }
  std::string untrustedCa() const { return (dir_ / "other.crt").string(); }
  // The body of each request seen, in order.
  std::vector<std::string> bodies() const {
    std::vector<std::string> out;
    for (int i = 1;; ++i) {
      std::ifstream in(dir_ / ("req" + std::to_string(i) + ".body"), std::ios::binary);
      if (!in) return out;
      out.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
  }
  std::string bodyFile(std::size_t n) const { return (dir_ / ("req" + std::to_string(n + 1) + ".body")).string(); }
  // Every request seen: "METHOD path" then its header lines and body, an empty line after each.
  std::string requests() const {
    std::ifstream in(dir_ / "requests.log", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

 private:
  static void run(const std::string& cmd) {
    int rc = 0;
    runCommand(cmd, &rc);
  }

  static constexpr const char* kScript = R"PY(
import http.server, ssl, sys, os, time
folder, limit = sys.argv[1], int(sys.argv[2])
routes = {}
handler = {}
exec(open(os.path.join(folder, 'handler.py'), encoding='utf-8').read(), handler)
seen = [0]
for line in open(os.path.join(folder, 'routes.txt'), encoding='utf-8'):
    path, status, delay, body, piece, pause = line.rstrip('\n').split('\t')
    routes[path] = (int(status), int(delay), open(os.path.join(folder, body), 'rb').read(), int(piece), int(pause))
class Handler(http.server.BaseHTTPRequestHandler):
    def answer(self):
        length = int(self.headers.get('Content-Length') or 0)
        body = self.rfile.read(length) if length else b''
        with open(os.path.join(folder, 'requests.log'), 'ab') as log:
            log.write(('%s %s\n' % (self.command, self.path)).encode())
            log.write(str(self.headers).encode())
            log.write(body + b'\n\n')
        seen[0] += 1
        with open(os.path.join(folder, 'req%d.body' % seen[0]), 'wb') as f:
            f.write(body)
        status, delay, content, piece, pause = routes.get(self.path, (404, 0, b'{"code":"404"}', 0, 0))
        if 'route' in handler:
            r = handler['route'](self.command, self.path, self.headers, body)
            if r is not None:
                status, delay, content = r[0], 0, r[1]
        if delay:
            time.sleep(delay)
        self.send_response(status)
        self.send_header('Content-Length', str(len(content)))
        self.end_headers()
        if piece:
            for at in range(0, len(content), piece):
                self.wfile.write(content[at:at + piece])
                time.sleep(pause / 1000)
        else:
            self.wfile.write(content)
    do_GET = answer
    do_POST = answer
    def log_message(self, *a):
        pass
server = http.server.HTTPServer(('127.0.0.1', 0), Handler)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(os.path.join(folder, 'srv.crt'), os.path.join(folder, 'srv.key'))
server.socket = context.wrap_socket(server.socket, server_side=True)
)PY";

  std::filesystem::path dir_;
  std::map<std::string, Answer> answers_;
  std::string handler_;
};

}  // namespace zux::testing
