#pragma once

// What the POSIX file code asks of the file system beyond POSIX; each POSIX
// system the launcher runs on has one definition of these.

#include <sys/stat.h>
#include <sys/types.h>

#include <optional>
#include <string>

namespace study_data::system {

// Asks the file system for room for size bytes where it can promise room;
// false only when it says that there is none.
bool ReserveRoom(int file, off_t size);

// Gives the file `to` the extended attributes of `from`, a POSIX ACL
// included, and no others; false unless each one took.
bool CopyExtendedAttributes(int from, int to);

// A folder found as the system finds it, links followed, opened to serve as
// the folder of the *at calls. -1, with errno, when there is none.
int OpenFolder(const char* path);

// What a name in a folder stands for, opened as an entry without following
// it: a link is opened itself, so that its owner and its target are those of
// one link whatever is renamed meanwhile. A folder's entry serves as the
// folder of the *at calls. -1, with errno, when there is nothing there.
int OpenEntry(int folder, const char* name);
// The status of an entry: a link's own for a link.
bool StatusOfEntry(int entry, struct stat& status);
// Where a link's entry points; nothing when that cannot be read.
std::optional<std::string> TargetOfLink(int link);

enum class Lock { Taken, HeldElsewhere, Unavailable };

// A lock on the whole open file, taken without waiting, as other programs
// take one with fcntl: exclusive, or shared with other readers. Unavailable
// where the file system takes no locks.
Lock TryToLock(int file, bool exclusive);

}  // namespace study_data::system
