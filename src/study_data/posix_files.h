#pragma once

// What the POSIX file code asks of the file system beyond POSIX; each POSIX
// system the launcher runs on has one definition of these.

#include <sys/types.h>

namespace study_data::platform {

// Asks the file system for room for size bytes where it can promise room;
// false only when it says that there is none.
bool ReserveRoom(int file, off_t size);

// Gives the file `to` the extended attributes of `from`, a POSIX ACL
// included, and no others; false unless each one took.
bool CopyExtendedAttributes(int from, int to);

}  // namespace study_data::platform
