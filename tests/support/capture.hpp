#pragma once
// Runs a shell command of a test (tmux, the program under test) and returns what
// it printed on standard output.
#include <cstdio>
#include <string>

namespace zux::testing {

inline std::string capture(const std::string& cmd) {
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

}  // namespace zux::testing
