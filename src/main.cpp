// zux: the finance and general-ledger module.
#include <cstdio>

int main(int argc, char** argv) {
  std::puts("zux");
  return 0;
}
