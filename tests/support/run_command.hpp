#pragma once
// Runs a shell command and gives back what it wrote on its standard output,
// with its exit status in *rc (-1 when it could not be started).
#include <cstdio>
#include <string>

namespace zux::testing {

inline std::string runCommand(const std::string& cmd, int* rc) {
  std::string out;
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) {
    *rc = -1;
    return out;
  }
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  *rc = ::pclose(p);
  return out;
}

}  // namespace zux::testing
