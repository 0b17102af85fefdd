#pragma once
// A local FTP responder for the fetcher's tests: python3's socketserver on
// 127.0.0.1 answering USER, PASS, PWD, CWD, TYPE, EPSV, PASV, SIZE, LIST, RETR
// and QUIT over one folder, every command recorded, a bounded number of
// connections served.
#include <filesystem>
#include <fstream>
#include <string>

#include "support/python_server.hpp"

namespace zux::testing {

class FtpServer : public PythonServer {
 public:
  // Serves the files of `dir / "files"`; its script and log in `dir`.
  explicit FtpServer(const std::filesystem::path& dir) : dir_(dir) {
    std::filesystem::create_directories(dir_ / "files");
    std::ofstream(dir_ / "ftp.py") << kScript << kServeLoop;
  }
  std::filesystem::path files() const { return dir_ / "files"; }

  bool start(int connections = 10) { return launch(dir_, dir_ / "ftp.py", {dir_.string(), std::to_string(connections)}); }
  std::string base() const { return "ftp://zux:tajne@127.0.0.1:" + std::to_string(port_); }
  std::string commands() const {
    std::ifstream in(dir_ / "commands.log", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

 private:
  static constexpr const char* kScript = R"PY(
import os, socket, socketserver, sys
folder, limit = sys.argv[1], int(sys.argv[2])
root = os.path.join(folder, 'files')
class Control(socketserver.StreamRequestHandler):
    def reply(self, text):
        self.wfile.write((text + '\r\n').encode())
    def handle(self):
        cwd, listener = '/', None
        self.reply('220 ZUX test FTP')
        for raw in self.rfile:
            line = raw.decode('latin-1').rstrip('\r\n')
            verb, _, arg = line.partition(' ')
            verb = verb.upper()
            with open(os.path.join(folder, 'commands.log'), 'a') as log:
                log.write(line + '\n')
            path = os.path.normpath(os.path.join(root, (cwd + '/' + arg if not arg.startswith('/') else arg).lstrip('/')))
            if verb == 'USER': self.reply('331 password')
            elif verb == 'PASS': self.reply('230 logged in' if arg == 'tajne' else '530 refused')
            elif verb == 'PWD': self.reply('257 "%s"' % cwd)
            elif verb == 'CWD':
                if os.path.isdir(path) and path.startswith(root):
                    cwd = '/' + os.path.relpath(path, root).replace('.', '')
                    self.reply('250 ok')
                else: self.reply('550 no such folder')
            elif verb == 'TYPE': self.reply('200 type')
            elif verb in ('EPSV', 'PASV'):
                listener = socket.socket()
                listener.bind(('127.0.0.1', 0))
                listener.listen(1)
                port = listener.getsockname()[1]
                if verb == 'EPSV': self.reply('229 passive (|||%d|)' % port)
                else: self.reply('227 passive (127,0,0,1,%d,%d)' % (port // 256, port % 256))
            elif verb == 'SIZE':
                if os.path.isfile(path): self.reply('213 %d' % os.path.getsize(path))
                else: self.reply('550 no file')
            elif verb in ('LIST', 'NLST', 'RETR'):
                if verb == 'RETR' and not os.path.isfile(path):
                    self.reply('550 no file')
                    continue
                self.reply('150 data')
                data, _ = listener.accept()
                if verb == 'RETR':
                    data.sendall(open(path, 'rb').read())
                else:
                    where = os.path.join(root, cwd.lstrip('/'))
                    for name in sorted(os.listdir(where)):
                        data.sendall(('-rw-r--r-- 1 zux zux %d Jan 01 00:00 %s\r\n' % (os.path.getsize(os.path.join(where, name)), name)).encode())
                data.close()
                listener.close()
                self.reply('226 done')
            elif verb == 'QUIT':
                self.reply('221 bye')
                return
            else: self.reply('502 not here')
server = socketserver.TCPServer(('127.0.0.1', 0), Control)
)PY";

  std::filesystem::path dir_;
};

}  // namespace zux::testing
