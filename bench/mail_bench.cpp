// Sending a mail with five 10 MB attachments to a local SMTP sink (STARTTLS,
// AUTH LOGIN), beside python3's smtplib sending the same files to the same sink
// in the same run. Ours: the process's processor time and its peak resident
// memory (VmHWM, reset before the run); the peer: the processor time of its
// process (child_cpu_s), interpreter start included.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "netclients/mail.hpp"
#include "platform/eval/value.hpp"
#include "platform/os/paths.hpp"
#include "run_measures.hpp"
#include "session/iniFile.hpp"
#include "session/settings.hpp"
#include "support/https_server.hpp"
#include "support/smtp_sink.hpp"
#include "work_dir.hpp"

namespace fs = std::filesystem;
using namespace zux;

namespace {

const char* const kPassword = "Tajne!Haslo23";

// The sink, its certificates, the five files and the settings naming the CA,
// made once for the program.
struct MailRig {
  fs::path dir = bench::workDir("mail");
  std::unique_ptr<testing::HttpsServer> certs;
  std::unique_ptr<testing::SmtpSink> sink;
  std::vector<std::string> files;
  bool ready = false;

  MailRig() {
    certs = std::make_unique<testing::HttpsServer>(dir / "certs");
    sink = std::make_unique<testing::SmtpSink>(dir / "sink", dir / "certs", true, kPassword);
    if (!sink->start(1000)) return;
    {
      std::string block(10 << 20, '\0');
      for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>((i * 2654435761u) >> 13);
      for (int n = 1; n <= 5; ++n) {
        files.push_back((dir / ("zal" + std::to_string(n) + ".bin")).string());
        std::ofstream(files.back(), std::ios::binary) << block;
      }
    }
    // The CA file is a named parameter an administrator defines (WPARDEF.INI).
    os::setRoot(dir.string());
    fs::create_directories(dir / "RV" / "INSTAL");
    auto defs = session::TIniFile::New(session::installFile("WPARDEF.INI"));
    if (!defs) return;
    defs->WriteString("CURLCAFILE", "POZIOM", "S");
    defs->WriteString("CURLCAFILE", "TYP_DANYCH", "C");
    if (!defs->UpdateFile() || !session::INITDEFPRMS() || !session::INITVALPRMS("")) return;
    if (!session::UPDATEVALPRM("CURLCAFILE", "", eval::Value(certs->ca()))) return;
    std::ofstream(dir / "send.py") << "import smtplib, ssl, sys\n"
                                      "from email.message import EmailMessage\n"
                                      "port, ca, password = int(sys.argv[1]), sys.argv[2], sys.argv[3]\n"
                                      "m = EmailMessage()\n"
                                      "m['From'], m['To'], m['Subject'] = 'jan@example.pl', 'anna@example.pl', 'Pomiar'\n"
                                      "m.set_content('Piec zalacznikow', charset='iso-8859-2')\n"
                                      "for f in sys.argv[4:]:\n"
                                      "    m.add_attachment(open(f, 'rb').read(), maintype='application',"
                                      " subtype='octet-stream', filename=f.split('/')[-1])\n"
                                      "s = smtplib.SMTP('localhost', port)\n"
                                      "s.starttls(context=ssl.create_default_context(cafile=ca))\n"
                                      "s.login('jan@example.pl', password)\n"
                                      "s.send_message(m)\n"
                                      "s.quit()\n";
    ready = true;
  }

  // The sink's copies go as soon as they are written: 70 MB a message.
  void dropMessages() const {
    for (const fs::path& m : sink->messages()) {
      fs::remove(m);
      fs::remove(fs::path(m).replace_extension(".rcpt"));
    }
  }
};

MailRig& rig() {
  static MailRig r;
  return r;
}

void BM_MailFiveTenMegabyteAttachments(benchmark::State& st) {
  MailRig& r = rig();
  if (!r.ready) {
    st.SkipWithError("the SMTP sink or the settings did not come up");
    return;
  }
  netclients::OutgoingMail m;
  m.server = "localhost";
  m.port = r.sink->port();
  m.from = "jan@example.pl";
  m.recipients = {"anna@example.pl"};
  m.subject = "Pomiar";
  m.body = "Piec zalacznikow";
  m.files = r.files;
  m.password = kPassword;
  bench::PeakMemory peak;
  for (auto _ : st) {
    if (auto failed = netclients::sendMail(m)) {
      st.SkipWithError(failed->c_str());
      break;
    }
    st.PauseTiming();
    r.dropMessages();
    st.ResumeTiming();
  }
  peak.report(st);
}
BENCHMARK(BM_MailFiveTenMegabyteAttachments)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SmtplibFiveTenMegabyteAttachments(benchmark::State& st) {
  MailRig& r = rig();
  if (!r.ready) {
    st.SkipWithError("the SMTP sink or the settings did not come up");
    return;
  }
  std::string cmd = "/usr/bin/python3 '" + (r.dir / "send.py").string() + "' " + std::to_string(r.sink->port()) +
                    " '" + r.certs->ca() + "' '" + kPassword + "'";
  for (const std::string& f : r.files) cmd += " '" + f + "'";
  bench::ChildCpu cpu;
  for (auto _ : st) {
    if (std::system(cmd.c_str()) != 0) {
      st.SkipWithError("python3 smtplib failed");
      break;
    }
    st.PauseTiming();
    r.dropMessages();
    st.ResumeTiming();
  }
  cpu.report(st);
  // Per message, as the table reads it.
  st.counters["child_cpu_s"] = st.counters["child_cpu_s"] / static_cast<double>(st.iterations());
}
BENCHMARK(BM_SmtplibFiveTenMegabyteAttachments)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
