// The print-file manager over the current folder, and appending to the print
// file of the current definition.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "output/dispatcher.hpp"
#include "output/prnfiles.hpp"
#include "output_fixture.hpp"

using namespace zux::literals;
using namespace zux::output;
using zux::eval::Value;

namespace {

using PrintFiles = outtest::OutputTest;

void writeBytes(const std::string& name, std::size_t n) { std::ofstream(name, std::ios::binary) << std::string(n, 'x'); }

bool managerOffered() {
  for (const MenuEntry& e : destinationMenu(false, ""))
    if (e.code == DEST_MANAGER) return true;
  return false;
}

TEST_F(PrintFiles, NoFilesIsSaid) {
  answerWith(zux::console::K_ESC);
  PRNVIEWPRN();
  EXPECT_TRUE(saw("Brak zbiorów: *.prn"_cp));
}

TEST_F(PrintFiles, TheListInNameOrderWithTheSizesAndDeleteOfTheLast) {
  writeBytes("wydruk.PRN", 1023);
  writeBytes("RAPORT.prn", 1024);
  writeBytes("DUZY.prn", 1024 * 1024);
  writeBytes("inny.txt", 10);
  answerWith(zux::console::K_ESC);
  PRNVIEWPRN();
  ASSERT_FALSE(seen.empty());
  const std::string& list = seen.front();
  std::size_t big = list.find("DUZY.prn        1MB"), kb = list.find("RAPORT.prn      1kB"),
              bytes = list.find("wydruk.PRN     1023");
  ASSERT_NE(big, std::string::npos) << list;
  ASSERT_NE(kb, std::string::npos) << list;
  ASSERT_NE(bytes, std::string::npos) << list;
  EXPECT_LT(big, kb);
  EXPECT_LT(kb, bytes);
  EXPECT_EQ(list.find("inny.txt"), std::string::npos);

  // "Usuń" of each file: the list comes again, and with the last one gone the
  // dispatcher no longer offers the manager.
  EXPECT_TRUE(managerOffered());
  seen.clear();
  keys("{Enter}{Right}{Enter}{Enter}{Right}{Enter}{Enter}{Right}{Enter}");
  PRNVIEWPRN();
  EXPECT_FALSE(std::filesystem::exists("DUZY.prn"));
  EXPECT_FALSE(std::filesystem::exists("wydruk.PRN"));
  EXPECT_FALSE(managerOffered());
  EXPECT_FALSE(saw("Brak zbiorów"_cp));  // the manager just ends
}

TEST_F(PrintFiles, AppendingToThePrintFileAndAFullDevice) {
  std::ofstream("DOPISZ.PRN", std::ios::binary) << "abc";
  PRNCONFGET(1, Value("DOPISZ.PRN"), true);
  keys("{Right}{Enter}");  // "Dopisać"
  int fd = OPENPRNFILE();
  ASSERT_GE(fd, 0);
  EXPECT_TRUE(WRITETO(fd, "def"));
  ::close(fd);
  EXPECT_EQ(zux::testing::readFile(dir.file("DOPISZ.PRN")), "abcdef");

  // A device that takes no more: asked, and given up with Esc.
  std::filesystem::create_symlink("/dev/full", "PELNY.PRN");
  PRNCONFGET(1, Value("PELNY.PRN"), true);
  keys("{Right}{Enter}");
  fd = OPENPRNFILE();
  ASSERT_GE(fd, 0);
  answerWith(zux::console::K_ESC);
  EXPECT_FALSE(WRITETO(fd, "x"));
  if (fd >= 0) ::close(fd);
  EXPECT_TRUE(saw("Błąd zapisu do: PELNY.PRN"_cp));
}

}  // namespace
