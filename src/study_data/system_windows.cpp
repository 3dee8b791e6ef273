#include <algorithm>
#include <cstdint>
#include <cwchar>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "files_beside.h"
#include "system.h"
#include "text/unicode.h"
#include "windows_calls.h"

// RtlGenRandom, which advapi32 exports as SystemFunction036 on every Windows
// since XP. std::random_device, as GCC before 9 built it for mingw-w64, gave
// the same numbers in every process.
#include <ntsecapi.h>

namespace study_data::system {

WindowsCalls windowsCalls;

namespace {

bool SystemTextIsUtf8() { return GetACP() == CP_UTF8; }

// A kernel handle this code opened, closed when it goes out of scope unless
// closed or let go before.
class OwnedHandle {
 public:
  explicit OwnedHandle(HANDLE handle = INVALID_HANDLE_VALUE) : m_handle(handle) {}
  ~OwnedHandle() { Close(); }
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;

  void Reset(HANDLE handle) {
    Close();
    m_handle = handle;
  }
  bool Valid() const { return m_handle != INVALID_HANDLE_VALUE; }
  HANDLE Get() const { return m_handle; }
  HANDLE Release() { return std::exchange(m_handle, INVALID_HANDLE_VALUE); }
  bool Close() {
    const HANDLE handle = Release();
    return handle == INVALID_HANDLE_VALUE || windowsCalls.CloseHandle(handle);
  }

 private:
  HANDLE m_handle;
};

}  // namespace

const char kPathSeparator = '\\';
const char* const kPathSeparators = "\\/";

// The narrow file functions take the code page's bytes; the wide ones reach
// every name the file system holds. A device's name ("NUL", "COM1") names the
// device in every folder, and a device may never end what it gives. Links
// are followed as the writes follow them, whoever made them. Shared as the C
// runtime's fopen shares a file.
FileToRead OpenForReading(const std::string& path) {
  FileToRead result;
  OwnedHandle file(windowsCalls.CreateFileW(unicode::Utf16(path).c_str(), GENERIC_READ,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                            FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.Valid()) {
    const DWORD error = GetLastError();
    result.missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    return result;
  }
  if (windowsCalls.GetFileType(file.Get()) != FILE_TYPE_DISK) return result;
  result.file = ReadableFile(reinterpret_cast<std::intptr_t>(file.Release()));
  return result;
}

FileToRead OpenInStudyForReading(const PathInStudy& path) { return OpenForReading(path.Whole()); }

std::optional<std::size_t> ReadableFile::Read(char* into, std::size_t most) {
  const HANDLE file = reinterpret_cast<HANDLE>(m_handle);
  std::size_t done = 0;
  while (done < most) {
    const auto piece = static_cast<DWORD>(std::min<std::size_t>(most - done, 1 << 20));
    DWORD got = 0;
    if (!windowsCalls.ReadFile(file, into + done, piece, &got, nullptr)) return std::nullopt;
    if (got == 0) break;
    done += got;
  }
  return done;
}

void ReadableFile::Close() {
  if (IsOpen()) windowsCalls.CloseHandle(reinterpret_cast<HANDLE>(std::exchange(m_handle, kNone)));
}

namespace {

// How long a reader that holds the old file open may delay its replacement,
// or the removal of a file beside it: a page loads the file and lets go of it
// within moments.
constexpr int kReplaceAttempts = 250;
constexpr int kRemoveAttempts = 50;
constexpr DWORD kReplaceWaitMs = 20;

// In a file time's 100 ns.
constexpr ULONGLONG kAbandonedAfter = kAbandonedAfterSeconds * 10000000ULL;

constexpr DWORD kSettableAttributes = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN |
                                      FILE_ATTRIBUTE_NOT_CONTENT_INDEXED | FILE_ATTRIBUTE_OFFLINE |
                                      FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_TEMPORARY;

bool WriteAll(HANDLE file, const std::string& bytes) {
  for (std::size_t done = 0; done < bytes.size();) {
    const auto piece = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1 << 20));
    DWORD wrote = 0;
    if (!windowsCalls.WriteFile(file, bytes.data() + done, piece, &wrote, nullptr) || wrote == 0) return false;
    done += wrote;
  }
  return true;
}

bool FromStart(HANDLE file) { return windowsCalls.SetFilePointerEx(file, LARGE_INTEGER{}, nullptr, FILE_BEGIN); }

bool ReadAll(HANDLE file, std::string& bytes) {
  bytes.clear();
  if (!FromStart(file)) return false;
  char piece[4096];
  for (;;) {
    DWORD got = 0;
    if (!windowsCalls.ReadFile(file, piece, sizeof piece, &got, nullptr)) return false;
    if (got == 0) return true;
    bytes.append(piece, got);
  }
}

// The file holds the bytes alone, and they reached the disk.
bool Overwrite(HANDLE file, const std::string& bytes) {
  return FromStart(file) && WriteAll(file, bytes) && windowsCalls.SetEndOfFile(file) &&
         windowsCalls.FlushFileBuffers(file);
}

// Someone who holds the file open, or a delete of it still pending, keeps it
// in place for a moment; so do the failures ReplaceFileW documents part way.
// Another run's replacement has the file under its backup name for a moment:
// a call that finds it missing then, with the file there again after, is
// tried again too.
bool IsBusy(DWORD error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED || error == ERROR_UNABLE_TO_REMOVE_REPLACED ||
         error == ERROR_UNABLE_TO_MOVE_REPLACEMENT || error == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2 ||
         error == ERROR_FILE_NOT_FOUND;
}

enum class Name { There, Gone, Unknown };

Name Look(const std::wstring& path) {
  if (windowsCalls.GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) return Name::There;
  const DWORD error = GetLastError();
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? Name::Gone : Name::Unknown;
}

// Files beside path are named path + "." + process id + "-" + a count +
// ".tmp": the new file before it takes the old one's place, and the old one,
// under the backup name, until it is removed.
std::wstring NameBeside(const std::wstring& path) {
  static unsigned made = 0;
  return path + L"." + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++made) + L".tmp";
}

// A name beside that no file has: a killed run of the same process id may
// have left one, which the call would take for a backup of its own.
std::wstring FreeNameBeside(const std::wstring& path) {
  std::wstring name = NameBeside(path);
  for (int attempt = 0; attempt < 100 && Look(name) == Name::There; ++attempt) name = NameBeside(path);
  return name;
}

// A file beside, removed; where a reader holds it, once it lets go. One that
// still cannot be removed is hidden and left to the runs after (see
// RemoveAbandonedFilesBeside).
void RemoveBeside(const std::wstring& path) {
  for (int attempt = 0; attempt < kRemoveAttempts; ++attempt) {
    if (attempt > 0) windowsCalls.Sleep(kReplaceWaitMs);
    if (windowsCalls.DeleteFileW(path.c_str()) || Look(path) == Name::Gone) return;
  }
  windowsCalls.SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_HIDDEN);
}

// A file just put in place ends with the attributes, checked after each
// give, as a file system may take the call and keep the attributes it had.
// The archive attribute is the system's to set whenever a file changes. A
// give that fails is tried once more, the new text being in place already.
// Where the file is missing, another run's replacement has it aside, and the
// file that run puts in its place is that run's to give them.
bool EndsWithAttributes(const std::wstring& path, DWORD attributes) {
  constexpr DWORD kCompared = kSettableAttributes & ~FILE_ATTRIBUTE_ARCHIVE;
  constexpr int kGives = 2;
  for (int give = 0;; ++give) {
    const DWORD now = windowsCalls.GetFileAttributesW(path.c_str());
    if (now == INVALID_FILE_ATTRIBUTES && GetLastError() == ERROR_FILE_NOT_FOUND) return true;
    if (now != INVALID_FILE_ATTRIBUTES && (now & kCompared) == (attributes & kCompared)) return true;
    if (give == kGives) return false;
    windowsCalls.SetFileAttributesW(path.c_str(), attributes ? attributes : FILE_ATTRIBUTE_NORMAL);
  }
}

// A new, hidden file beside another, as a dot name hides it elsewhere: a run
// killed while writing leaves it among the study's files. Removed again
// unless it was put in that one's place.
class FileBeside {
 public:
  explicit FileBeside(const std::wstring& path) {
    for (int attempt = 0; attempt < 100 && !m_file.Valid(); ++attempt) {
      m_path = NameBeside(path);
      m_file.Reset(windowsCalls.CreateFileW(m_path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                            FILE_ATTRIBUTE_HIDDEN, nullptr));
      m_error = m_file.Valid() ? ERROR_SUCCESS : GetLastError();
      if (m_error != ERROR_FILE_EXISTS) break;
    }
  }
  ~FileBeside() {
    m_file.Close();
    if (!m_moved && m_error == ERROR_SUCCESS) RemoveBeside(m_path);  // only what it made
  }
  FileBeside(const FileBeside&) = delete;
  FileBeside& operator=(const FileBeside&) = delete;

  bool Valid() const { return m_file.Valid(); }
  // The folder takes no new file, though its files may still be written.
  bool RefusedByTheFolder() const { return m_error == ERROR_ACCESS_DENIED; }

  // The bytes reach the disk before the file takes another's place.
  bool Write(const std::string& bytes) {
    return WriteAll(m_file.Get(), bytes) && windowsCalls.FlushFileBuffers(m_file.Get()) && m_file.Close();
  }

  // The replaced file's attributes and security stay, and so does its
  // identity for whoever tracks it. The new file stays hidden until it has
  // the name, so that a run killed before leaves no file that shows; then it
  // is given the attributes, which Windows's call has already moved over and
  // Wine's has not. The old file goes to a backup name beside, so that
  // wherever the call stops, each file lies under a name known here.
  bool Replace(const std::wstring& path, DWORD attributes) {
    attributes &= kSettableAttributes;
    std::wstring backup;
    for (int attempt = 0; attempt < kReplaceAttempts && !m_moved; ++attempt) {
      if (attempt > 0) windowsCalls.Sleep(kReplaceWaitMs);
      if (backup.empty() || Look(backup) != Name::Gone) backup = FreeNameBeside(path);
      m_moved = windowsCalls.ReplaceFileW(path.c_str(), m_path.c_str(), backup.c_str(), REPLACEFILE_IGNORE_MERGE_ERRORS,
                                          nullptr, nullptr);
      if (m_moved) {
        RemoveBeside(backup);
        break;
      }
      const DWORD error = GetLastError();
      switch (Look(path)) {
        case Name::There:
          // Where the call moved the old file to the backup name and another
          // run's file took the name before the new one could, the old text
          // is no one's: the next attempt replaces that run's file.
          if (Look(backup) == Name::There) RemoveBeside(backup);
          break;
        case Name::Gone:
          // The old file goes back, from the backup name where it lies there,
          // and the next attempt replaces it; where it cannot, the new file
          // takes the name.
          if (Look(backup) == Name::There && Move(backup, path, 0)) break;
          m_moved = Move(m_path, path, MOVEFILE_REPLACE_EXISTING);
          if (!m_moved) return false;
          RemoveBeside(backup);
          continue;
        case Name::Unknown:
          return false;
      }
      if (!IsBusy(error)) return false;
      // Windows's call gives it the old file's attributes where it fails
      // part way: hidden again while it waits.
      windowsCalls.SetFileAttributesW(m_path.c_str(), FILE_ATTRIBUTE_HIDDEN);
    }
    return m_moved && EndsWithAttributes(path, attributes);
  }

  // A file that takes the place of none has the attributes given once it has
  // the name: those of a plain create, or of the file a replacement left
  // under its backup name.
  bool MoveTo(const std::wstring& path, DWORD attributes) {
    m_moved = Move(m_path, path, MOVEFILE_REPLACE_EXISTING);
    return m_moved && EndsWithAttributes(path, attributes & kSettableAttributes);
  }

 private:
  static bool Move(const std::wstring& from, const std::wstring& to, DWORD flags) {
    return windowsCalls.MoveFileExW(from.c_str(), to.c_str(), flags | MOVEFILE_WRITE_THROUGH);
  }

  std::wstring m_path;
  OwnedHandle m_file;
  DWORD m_error = ERROR_SUCCESS;
  bool m_moved = false;
};

// Written over where it lies. The old text is kept first (hand-off files are
// small): a write that fails part way puts it back, so the file holds the old
// text or the new, never a part of either.
bool WriteInPlace(const std::wstring& path, const std::string& bytes) {
  const OwnedHandle file(windowsCalls.CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  std::string old;
  if (!file.Valid() || !ReadAll(file.Get(), old)) return false;
  if (Overwrite(file.Get(), bytes)) return true;
  std::string back;
  for (int attempt = 0; attempt < 3; ++attempt)
    if (Overwrite(file.Get(), old) && ReadAll(file.Get(), back) && back == old) break;
  return false;
}

// A file with other names keeps the old bytes under them when it is
// replaced, and a link would be replaced by a file: both are written in place.
// So is a file whose names cannot be counted, as writing in place loses none.
bool MayHaveOtherNames(const std::wstring& path, DWORD attributes) {
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return true;
  const OwnedHandle file(windowsCalls.CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                  OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  // Missing now, it is another run's to put back in place, and has no names
  // to lose.
  if (!file.Valid()) return GetLastError() != ERROR_FILE_NOT_FOUND;
  BY_HANDLE_FILE_INFORMATION information{};
  return !windowsCalls.GetFileInformationByHandle(file.Get(), &information) || information.nNumberOfLinks > 1;
}

// The account's own SIDs: the user, and the owner the system gives the
// files this account makes (the Administrators group, for an elevated
// administrator on some systems).
class Account {
 public:
  Account() {
    HANDLE opened = INVALID_HANDLE_VALUE;
    if (!windowsCalls.OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &opened)) return;
    const OwnedHandle token(opened);
    m_user = Query(token.Get(), TokenUser);
    m_owner = Query(token.Get(), TokenOwner);
  }

  bool Owns(PSID owner) const {
    const auto is = [owner](const std::vector<BYTE>& sid) {
      return !sid.empty() && EqualSid(owner, const_cast<BYTE*>(sid.data()));
    };
    return owner && IsValidSid(owner) && (is(m_user) || is(m_owner));
  }

 private:
  // The SID the token holds of that class, copied; empty when it cannot be had.
  static std::vector<BYTE> Query(HANDLE token, TOKEN_INFORMATION_CLASS what) {
    std::vector<BYTE> information(256);
    DWORD size = 0;
    while (!windowsCalls.GetTokenInformation(token, what, information.data(), static_cast<DWORD>(information.size()),
                                             &size)) {
      if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size <= information.size()) return {};
      information.resize(size);
    }
    const PSID sid = what == TokenUser ? reinterpret_cast<TOKEN_USER*>(information.data())->User.Sid
                                       : reinterpret_cast<TOKEN_OWNER*>(information.data())->Owner;
    if (!IsValidSid(sid)) return {};
    const auto* bytes = static_cast<const BYTE*>(sid);
    return std::vector<BYTE>(bytes, bytes + GetLengthSid(sid));
  }

  std::vector<BYTE> m_user;
  std::vector<BYTE> m_owner;
};

// Whether the account may take the file for one it left. A file system that
// keeps no owners (FAT) has none to compare: there every account may remove
// every file, and a file beside that no run holds, an hour after its last
// write, is no run's work.
bool LeftByThisAccount(HANDLE file, const Account& account) {
  DWORD flags = 0;
  if (!windowsCalls.GetVolumeInformationByHandleW(file, nullptr, 0, nullptr, nullptr, &flags, nullptr, 0)) return false;
  if (!(flags & FILE_PERSISTENT_ACLS)) return true;
  std::vector<BYTE> descriptor(256);
  DWORD size = 0;
  while (!windowsCalls.GetKernelObjectSecurity(file, OWNER_SECURITY_INFORMATION, descriptor.data(),
                                               static_cast<DWORD>(descriptor.size()), &size)) {
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size <= descriptor.size()) return false;
    descriptor.resize(size);
  }
  PSID owner = nullptr;
  BOOL defaulted = FALSE;
  return GetSecurityDescriptorOwner(descriptor.data(), &owner, &defaulted) && account.Owns(owner);
}

bool LongAgo(const FILETIME& written) {
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  const auto value = [](const FILETIME& time) { return (ULONGLONG{time.dwHighDateTime} << 32) | time.dwLowDateTime; };
  return value(now) > value(written) && value(now) - value(written) > kAbandonedAfter;
}

// Opened without sharing, the file opens only when no one holds it, and no
// one can open it until it is gone; its name goes when the handle closes.
void RemoveIfAbandoned(const std::wstring& path, const Account& account) {
  const OwnedHandle file(windowsCalls.CreateFileW(path.c_str(), DELETE | READ_CONTROL | FILE_READ_ATTRIBUTES, 0,
                                                  nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  BY_HANDLE_FILE_INFORMATION information{};
  if (!file.Valid() || !windowsCalls.GetFileInformationByHandle(file.Get(), &information)) return;
  constexpr DWORD kNoFileOfItsOwn = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
  if ((information.dwFileAttributes & kNoFileOfItsOwn) || information.nNumberOfLinks != 1 ||
      !LongAgo(information.ftLastWriteTime) || !LeftByThisAccount(file.Get(), account))
    return;
  FILE_DISPOSITION_INFO disposition{TRUE};
  windowsCalls.SetFileInformationByHandle(file.Get(), FileDispositionInfo, &disposition, sizeof disposition);
}

// A run killed between making the file beside and putting it in place, or
// between the replacement and removing the old file under its backup name,
// leaves that file behind; the next run that writes the file removes those
// of its own account that no run can still be writing. Nothing here may stop
// the run, so failures are passed over.
void RemoveAbandonedFilesBeside(const std::wstring& path) {
  const std::size_t cut = path.find_last_of(L"\\/");
  const std::wstring folder = cut == std::wstring::npos ? std::wstring() : path.substr(0, cut + 1);
  const std::string stem = unicode::Utf8(path.substr(folder.size())) + ".";
  WIN32_FIND_DATAW found{};
  const HANDLE search = windowsCalls.FindFirstFileW((path + L".*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  std::optional<Account> account;
  do {
    // The time a folder listing shows spares a run's new file even the open.
    if (!IsNameBeside(unicode::Utf8(found.cFileName), stem) || !LongAgo(found.ftLastWriteTime)) continue;
    if (!account) account.emplace();
    RemoveIfAbandoned(folder + found.cFileName, *account);
  } while (windowsCalls.FindNextFileW(search, &found));
  windowsCalls.FindClose(search);
}

// A file beside's process id and count, as IsNameBeside reads its name.
std::pair<unsigned long, unsigned long> ProcessAndCount(const std::wstring& name, std::size_t stemLength) {
  const wchar_t* at = name.c_str() + stemLength;
  wchar_t* dash = nullptr;
  const unsigned long process = std::wcstoul(at, &dash, 10);
  return {process, std::wcstoul(dash + 1, nullptr, 10)};
}

// The attributes of a file missing from its place whose replacement stopped
// between its two renames: a run killed in that instant, or one at it right
// now. The old file lies under its backup name, which the run took after
// making its file beside: of the two files beside a process left, the later.
// A file beside alone is a run's new text, and says nothing.
std::optional<DWORD> AttributesLeftUnderABackupName(const std::wstring& path) {
  const std::size_t cut = path.find_last_of(L"\\/");
  const std::wstring name = cut == std::wstring::npos ? path : path.substr(cut + 1);
  const std::string stem = unicode::Utf8(name) + ".";
  struct Left {
    unsigned long count = 0;
    DWORD attributes = 0;
    int files = 0;
  };
  std::map<unsigned long, Left> byProcess;
  WIN32_FIND_DATAW found{};
  const HANDLE search = windowsCalls.FindFirstFileW((path + L".*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return std::nullopt;
  do {
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || !IsNameBeside(unicode::Utf8(found.cFileName), stem))
      continue;
    const auto [process, count] = ProcessAndCount(found.cFileName, name.size() + 1);
    Left& left = byProcess[process];
    ++left.files;
    if (count < left.count) continue;
    left.count = count;
    left.attributes = found.dwFileAttributes;
  } while (windowsCalls.FindNextFileW(search, &found));
  windowsCalls.FindClose(search);
  for (const auto& [process, left] : byProcess)
    if (left.files >= 2) return left.attributes;
  return std::nullopt;
}

}  // namespace

bool ReplaceFileContents(const PathInStudy& path, const std::string& bytes) {
  const std::wstring target = unicode::Utf16(path.Whole());
  DWORD attributes = windowsCalls.GetFileAttributesW(target.c_str());
  DWORD missing = attributes == INVALID_FILE_ATTRIBUTES ? GetLastError() : ERROR_SUCCESS;
  // A missing file's attributes are looked for before the leftovers go, which
  // an aged one would be. With none beside, another run's replacement may have
  // put the file back in the meantime: looked at again.
  const std::optional<DWORD> leftUnderABackupName =
      missing == ERROR_FILE_NOT_FOUND ? AttributesLeftUnderABackupName(target) : std::nullopt;
  if (missing == ERROR_FILE_NOT_FOUND && !leftUnderABackupName) {
    attributes = windowsCalls.GetFileAttributesW(target.c_str());
    missing = attributes == INVALID_FILE_ATTRIBUTES ? GetLastError() : ERROR_SUCCESS;
  }
  const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
  if (!exists && missing != ERROR_FILE_NOT_FOUND) return false;
  if (!exists) attributes = leftUnderABackupName.value_or(0);
  RemoveAbandonedFilesBeside(target);
  // Refused, as an open for writing refuses them, at once: a folder, or a
  // file someone made read-only.
  if (exists && (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY))) return false;
  if (exists && MayHaveOtherNames(target, attributes)) return WriteInPlace(target, bytes);
  FileBeside replacement(target);
  if (!replacement.Valid()) return exists && replacement.RefusedByTheFolder() && WriteInPlace(target, bytes);
  if (!replacement.Write(bytes)) return false;
  return exists ? replacement.Replace(target, attributes) : replacement.MoveTo(target, attributes);
}

// The system makes the folder absolute, as it does when it opens a path: a
// share and a drive of its own, forward slashes, and ".." by the names
// written. "\\?\" asks for a path to be taken as it is and "\\.\" names it
// as a device; either way the folder is the same one, a share's too.
std::string AbsoluteFolder(const std::string& folder) {
  struct Prefix {
    const wchar_t* device;
    const wchar_t* plain;
  };
  static constexpr Prefix kDevicePrefixes[] = {
      {L"\\\\?\\UNC\\", L"\\\\"},
      {L"\\\\.\\UNC\\", L"\\\\"},
      {L"\\\\?\\", L""},
      {L"\\\\.\\", L""},
  };
  std::wstring given = unicode::Utf16(folder);
  for (const Prefix& prefix : kDevicePrefixes) {
    const std::size_t length = std::wcslen(prefix.device);
    if (given.size() < length || _wcsnicmp(given.c_str(), prefix.device, length) != 0) continue;
    given.replace(0, length, prefix.plain);
    break;
  }
  const DWORD size = GetFullPathNameW(given.c_str(), 0, nullptr, nullptr);
  std::wstring full(size, L'\0');
  const DWORD length = size == 0 ? 0 : GetFullPathNameW(given.c_str(), size, full.data(), nullptr);
  full.resize(length < size ? length : 0);
  std::string text = unicode::Utf8(full);
  for (char& c : text)
    if (c == '\\') c = '/';
  if (text.rfind("//", 0) != 0) text.insert(0, "/");  // after a drive letter's root
  if (text.back() != '/') text += '/';
  return text;
}

// The system's code page, which Windows keeps apart from the user's formats;
// a character it lacks becomes "?", never a look-alike.
std::string ToSystemText(const std::string& text) {
  const bool utf8 = SystemTextIsUtf8();
  // No 8-bit code page has a character beyond 16 bits: one character, one mark.
  const std::wstring wide = unicode::Utf16(text, utf8 ? L'\0' : L'?');
  if (wide.empty()) return {};
  const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
  const char* unrepresentable = utf8 ? nullptr : "?";
  const int units = static_cast<int>(wide.size());
  const int length = WideCharToMultiByte(CP_ACP, flags, wide.data(), units, nullptr, 0, unrepresentable, nullptr);
  std::string bytes(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_ACP, flags, wide.data(), units, bytes.data(), length, unrepresentable, nullptr);
  return bytes;
}

std::string FromSystemText(const std::string& bytes) {
  if (bytes.empty()) return {};
  const int size = static_cast<int>(bytes.size());
  const int length = MultiByteToWideChar(CP_ACP, 0, bytes.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_ACP, 0, bytes.data(), size, wide.data(), length);
  return unicode::Utf8(wide);
}

bool FillWithRandomBytes(unsigned char* into, std::size_t count) {
  while (count > 0) {
    const ULONG some = count > 0x10000 ? 0x10000 : static_cast<ULONG>(count);
    if (!RtlGenRandom(into, some)) return false;
    into += some;
    count -= some;
  }
  return true;
}

}  // namespace study_data::system
