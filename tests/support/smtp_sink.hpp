/*
 * Writes a small Python mail server into a folder, runs it as a child process and lets a test read
 * back what it received. The C++ side and the script share nothing but the command line and the
 * files in that folder: the script appends to commands.log and writes msgN.eml and msgN.rcpt, and
 * the accessors read them afresh on each call. The order is to construct the object, call start(),
 * let the mail code under test talk to the server, and then look at commands() and messages().
 */
#pragma once
// A local SMTP sink for the mail tests: python3's socketserver on 127.0.0.1,
// with STARTTLS under the HTTPS test server's certificate for "localhost" (or,
// as a plain variant, without it), AUTH LOGIN against one password, and every
// message kept as a file with its envelope; the commands recorded with the
// login's lines left out. A bounded number of connections is served.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/python_server.hpp"

namespace zux::testing {

// Give each sink a folder of its own. The script opens commands.log for appending and numbers
// messages from 1 on every run, so a reused folder mixes old commands with new ones and may still
// hold higher-numbered messages from before.
class SmtpSink : public PythonServer {
 public:
  // `certDir` holds srv.crt and srv.key (the HTTPS test server's).
  SmtpSink(const std::filesystem::path& dir, const std::filesystem::path& certDir, bool starttls,
           std::string password)
      : dir_(dir), certDir_(certDir), starttls_(starttls), password_(std::move(password)) {
    std::filesystem::create_directories(dir_);
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before start() can launch it. kServeLoop comes after kScript in the same file and therefore
    // runs with `server` and `limit` already defined.
    std::ofstream(dir_ / "smtp.py") << kScript << kServeLoop;
  }
  bool start(int connections = 10) {
    // The order must match the sys.argv line at the top of kScript: folder, certificates, STARTTLS
    // flag, password, limit. The flag is compared with the text '1', so another spelling of true
    // would turn STARTTLS off.
    return launch(dir_, dir_ / "smtp.py",
                  {dir_.string(), certDir_.string(), starttls_ ? "1" : "0", password_, std::to_string(connections)});
  }
  // The commands seen ("AUTH" and what follows it up to the answer stand as "AUTH").
  std::string commands() const { return read(dir_ / "commands.log"); }
  // The messages received: msgN.eml (the DATA) and msgN.rcpt (one recipient a line).
  std::vector<std::filesystem::path> messages() const {
    std::vector<std::filesystem::path> out;
    // Stops at the first number that has no .eml. The script counts up by one for each message, so
    // there are no gaps: with msg1.eml and msg2.eml the result holds two paths, in order of
    // arrival. The envelope lies beside each as .rcpt, with the sender on its first line and the
    // recipients after it.
    for (int i = 1; std::filesystem::exists(dir_ / ("msg" + std::to_string(i) + ".eml")); ++i)
      out.push_back(dir_ / ("msg" + std::to_string(i) + ".eml"));
    return out;
  }
  // A file that cannot be opened reads as "", so commands() is empty until the first command has
  // been logged.
  static std::string read(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

 private:
  // TCPServer handles one connection at a time, so `count` needs no lock. The certificate is
  // loaded even when STARTTLS is off. MAIL, RCPT and DATA are answered whether or not the login
  // succeeded, so a login test has to look for "AUTH ok tls" or the like in the log. DATA carries
  // the last four bytes of a chunk into the next search, because the five-byte end mark can be
  // split between two reads. Doubled dots at line starts are undone: "\r\n..x" is stored as
  // "\r\n.x".
  static constexpr const char* kScript = R"PY(
import base64, os, socketserver, ssl, sys
folder, certs, starttls, password, limit = sys.argv[1], sys.argv[2], sys.argv[3] == '1', sys.argv[4], int(sys.argv[5])
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(os.path.join(certs, 'srv.crt'), os.path.join(certs, 'srv.key'))
count = [0]
def note(line):
    with open(os.path.join(folder, 'commands.log'), 'a') as log:
        log.write(line + '\n')
class Session(socketserver.BaseRequestHandler):
    def send(self, text):
        self.sock.sendall((text + '\r\n').encode())
    def line(self):
        while b'\r\n' not in self.buf:
            chunk = self.sock.recv(1 << 20)
            if not chunk:
                raise EOFError
            self.buf += chunk
        line, _, self.buf = self.buf.partition(b'\r\n')
        return line.decode('latin-1')
    def handle(self):
        self.sock, self.buf, tls, authed = self.request, b'', False, False
        sender, rcpt = None, []
        self.send('220 localhost ZUX test sink')
        try:
            while True:
                line = self.line()
                verb = line.split(' ')[0].upper()
                if verb == 'AUTH':
                    note('AUTH')
                    parts = line.split(' ')
                    if len(parts) < 2 or parts[1].upper() != 'LOGIN':
                        self.send('504 only LOGIN')
                        continue
                    if len(parts) < 3:
                        self.send('334 VXNlcm5hbWU6')
                        self.line()
                    self.send('334 UGFzc3dvcmQ6')
                    given = base64.b64decode(self.line()).decode('latin-1')
                    authed = given == password
                    self.send('235 ok' if authed else '535 refused')
                    note('AUTH ' + ('ok' if authed else 'refused') + (' tls' if tls else ' plain'))
                    continue
                note(line)
                if verb in ('EHLO', 'HELO'):
                    extensions = ['localhost', 'SIZE 200000000', 'AUTH LOGIN'] + (['STARTTLS'] if starttls and not tls else [])
                    for i, e in enumerate(extensions):
                        self.send(('250 ' if i == len(extensions) - 1 else '250-') + e)
                elif verb == 'STARTTLS' and starttls and not tls:
                    self.send('220 go ahead')
                    self.sock = context.wrap_socket(self.sock, server_side=True)
                    self.buf, tls = b'', True
                elif verb == 'MAIL':
                    sender, rcpt = line[line.index(':') + 1:].strip().split(' ')[0], []
                    self.send('250 ok')
                elif verb == 'RCPT':
                    rcpt.append(line[line.index(':') + 1:].strip())
                    self.send('250 ok')
                elif verb == 'DATA':
                    self.send('354 end with .')
                    parts, seen = [self.buf], self.buf
                    while b'\r\n.\r\n' not in seen:
                        chunk = self.sock.recv(1 << 20)
                        if not chunk:
                            raise EOFError
                        parts.append(chunk)
                        seen = parts[-2][-4:] + chunk if len(parts) > 1 else chunk
                    data, _, self.buf = b''.join(parts).partition(b'\r\n.\r\n')
                    count[0] += 1
                    name = os.path.join(folder, 'msg%d' % count[0])
                    with open(name + '.eml', 'wb') as f:
                        f.write(data.replace(b'\r\n..', b'\r\n.') + b'\r\n')
                    with open(name + '.rcpt', 'w') as f:
                        f.write('\n'.join([sender] + rcpt) + '\n')
                    self.send('250 queued')
                elif verb == 'QUIT':
                    self.send('221 bye')
                    return
                elif verb in ('RSET', 'NOOP'):
                    self.send('250 ok')
                else:
                    self.send('502 not here')
        except (EOFError, ConnectionError, ssl.SSLError):
            return
server = socketserver.TCPServer(('127.0.0.1', 0), Session)
)PY";

  // dir_ receives the script and everything it writes; certDir_ is passed on to the script, which
  // reads the certificate and key from it.
  std::filesystem::path dir_, certDir_;
  bool starttls_;
  std::string password_;
};

}  // namespace zux::testing
