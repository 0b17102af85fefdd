/*
 * Pins the DOS codes given for errno values, such as 29 for ENOSPC; zero stays zero.
 */
#include "platform/os/errors.hpp"

#include <gtest/gtest.h>

#include <cerrno>

TEST(DosCodeOfErrno, Table) {
  struct Case {
    int err, code;
  } cases[] = {{0, 0}, {ENOENT, 2}, {EACCES, 5}, {ENOSPC, 29}, {EEXIST, 80}, {EXDEV, 31}};
  for (const Case& c : cases) EXPECT_EQ(zux::os::dosCodeOfErrno(c.err), c.code) << c.err;
}
