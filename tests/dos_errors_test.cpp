/*
 * Checks the translation of errno values into DOS error numbers, where several may share one, as
 * EACCES, EPERM and EISDIR share 5.
 */
#include "platform/core/dos_errors.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

TEST(DosErrorFromErrnoTest, GivesTheDosNumbers) {
  struct Row {
    int error;
    int dos;
  };
  // EDQUOT and ELOOP are tested only where the platform defines them.
  const Row rows[] = {
    {ENOENT, 2},  {ENOTDIR, 3},  {ENAMETOOLONG, 3}, {EMFILE, 4}, {ENFILE, 4},
    {EACCES, 5},  {EPERM, 5},    {EISDIR, 5},       {EBADF, 6},  {EEXIST, 80},
    {ENOSPC, 101}, {EFBIG, 101}, {EROFS, 150},      {EIO, 162},  {EXDEV, 162},
#ifdef EDQUOT
    {EDQUOT, 101},
#endif
#ifdef ELOOP
    {ELOOP, 3},
#endif
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.error);
    EXPECT_EQ(platform::DosErrorFromErrno(row.error), row.dos);
  }
}

}  // namespace
