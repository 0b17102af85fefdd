/*
 * Folds errno values into fewer DOS codes, so the errno cannot be recovered: EACCES and EROFS both
 * give 5.
 */
#include "platform/os/errors.hpp"

#include <cerrno>

namespace zux::os {

int dosCodeOfErrno(int err) {
  switch (err) {
    case 0: return 0;
    case ENOENT: return 2;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return 3;
    case EMFILE:
    case ENFILE: return 4;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return 5;
    case ENOMEM: return 8;
    case EINVAL: return 87;
    case EEXIST: return 80;
    case EBUSY:
    case ETXTBSY: return 32;
    case EAGAIN: return 33;
    case ENOSPC: return 29;
    // Same as the default: 31 alone does not prove an I/O error.
    case EIO: return 31;
    default: return 31;
  }
}

}  // namespace zux::os
