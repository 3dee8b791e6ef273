#include <algorithm>
#include <cstdint>
#include <cwchar>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "files_beside.h"
#include "hand_off_writer.h"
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

// How long a reader that holds a file beside may delay its removal: beyond
// it, the file is left hidden, to the runs after.
constexpr int kRemoveAttempts = 50;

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

enum class AtPath { File, Nothing, Unknown };

// What is at a path: a file (or a folder), nothing, or what cannot be told.
AtPath WhatIsAt(const std::wstring& path) {
  if (windowsCalls.GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) return AtPath::File;
  const DWORD error = GetLastError();
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? AtPath::Nothing : AtPath::Unknown;
}

bool Move(const std::wstring& from, const std::wstring& to, DWORD flags) {
  return windowsCalls.MoveFileExW(from.c_str(), to.c_str(), flags | MOVEFILE_WRITE_THROUGH);
}

// A file beside, removed; where a reader holds it, once it lets go. One that
// still cannot be removed is hidden and left to the runs after.
void RemoveBeside(const std::wstring& path) {
  for (int attempt = 0; attempt < kRemoveAttempts; ++attempt) {
    if (attempt > 0) windowsCalls.Sleep(kTurnPauseMs);
    if (windowsCalls.DeleteFileW(path.c_str()) || WhatIsAt(path) == AtPath::Nothing) return;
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

ULONGLONG FileTimeValue(const FILETIME& time) { return (ULONGLONG{time.dwHighDateTime} << 32) | time.dwLowDateTime; }

// Seconds since the time, less than none where a clock is off.
long long SecondsSince(const FILETIME& time) {
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  return (static_cast<long long>(FileTimeValue(now)) - static_cast<long long>(FileTimeValue(time))) / 10000000;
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
      SecondsSince(information.ftLastWriteTime) <= kAbandonedAfterSeconds || !LeftByThisAccount(file.Get(), account))
    return;
  FILE_DISPOSITION_INFO disposition{TRUE};
  windowsCalls.SetFileInformationByHandle(file.Get(), FileDispositionInfo, &disposition, sizeof disposition);
}

// The files beside a file are named after it, with the same stem on every
// system; a new one is hidden, as a dot name hides it elsewhere, so that a
// run killed while writing leaves none that shows among the study's files.
// The old file goes to a backup name beside when it is replaced, so that
// wherever the replacement stops, each file lies under a name known here.
class WindowsHandOffWriter final : public HandOffWriter {
 public:
  explicit WindowsHandOffWriter(const PathInStudy& path) : m_path(unicode::Utf16(path.Whole())) {
    const std::size_t cut = m_path.find_last_of(L"\\/");
    m_folder = cut == std::wstring::npos ? std::wstring() : m_path.substr(0, cut + 1);
  }
  ~WindowsHandOffWriter() override {
    m_beside.Close();
    if (!m_besidePath.empty() && !m_moved) RemoveBeside(m_besidePath);
  }
  WindowsHandOffWriter(const WindowsHandOffWriter&) = delete;
  WindowsHandOffWriter& operator=(const WindowsHandOffWriter&) = delete;

 private:
  std::string StemBeside() const override { return unicode::Utf8(m_path.substr(m_folder.size())) + "."; }
  std::wstring PathBeside(const std::string& name) const { return m_folder + unicode::Utf16(name); }

  // A missing file's attributes are looked for before the leftovers go,
  // which an aged one would be. With none beside, another run's replacement
  // may have put the file back in the meantime: looked at again.
  bool Reach() override {
    const auto look = [this] {
      m_attributes = windowsCalls.GetFileAttributesW(m_path.c_str());
      return m_attributes == INVALID_FILE_ATTRIBUTES ? GetLastError() : ERROR_SUCCESS;
    };
    DWORD lookError = look();
    std::optional<DWORD> leftUnderABackupName;
    if (lookError == ERROR_FILE_NOT_FOUND) {
      leftUnderABackupName = AttributesLeftUnderABackupName();
      if (!leftUnderABackupName) lookError = look();
    }
    m_exists = lookError == ERROR_SUCCESS;
    if (!m_exists) m_attributes = leftUnderABackupName.value_or(0);
    return m_exists || lookError == ERROR_FILE_NOT_FOUND;
  }

  // The attributes of a file missing from its place whose replacement
  // stopped between its two renames: a run killed in that instant, or one
  // at it right now. The old file lies under its backup name, which the run
  // took after making its file beside: of the two files beside a process
  // left, the later. A file beside alone is a run's new text, and says
  // nothing.
  std::optional<DWORD> AttributesLeftUnderABackupName() const {
    struct Left {
      unsigned long long count = 0;
      DWORD attributes = 0;
      int files = 0;
    };
    std::map<unsigned long long, Left> byProcess;
    const std::string stem = StemBeside();
    WIN32_FIND_DATAW found{};
    const HANDLE search = windowsCalls.FindFirstFileW((m_path + L".*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return std::nullopt;
    do {
      const auto name = ReadNameBeside(unicode::Utf8(found.cFileName), stem);
      if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || !name) continue;
      Left& left = byProcess[name->first];
      ++left.files;
      if (name->second < left.count) continue;
      left.count = name->second;
      left.attributes = found.dwFileAttributes;
    } while (windowsCalls.FindNextFileW(search, &found));
    windowsCalls.FindClose(search);
    for (const auto& [process, left] : byProcess)
      if (left.files >= 2) return left.attributes;
    return std::nullopt;
  }

  // The time a folder listing shows spares a run's new file even the open.
  std::vector<Leftover> ListFilesBeside() override {
    std::vector<Leftover> found;
    WIN32_FIND_DATAW entry{};
    const HANDLE search = windowsCalls.FindFirstFileW((m_path + L".*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) return found;
    do {
      found.push_back({unicode::Utf8(entry.cFileName), SecondsSince(entry.ftLastWriteTime)});
    } while (windowsCalls.FindNextFileW(search, &entry));
    windowsCalls.FindClose(search);
    return found;
  }

  void RemoveIfAbandoned(const std::string& name) override {
    if (!m_account) m_account.emplace();
    study_data::system::RemoveIfAbandoned(PathBeside(name), *m_account);
  }

  // Refused, as an open for writing refuses them, at once: a folder, or a
  // file someone made read-only.
  OldFile FindOldFile() override {
    if (!m_exists) return OldFile::None;
    if (m_attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) return OldFile::Refused;
    return MayHaveOtherNames(m_path, m_attributes) ? OldFile::WrittenInPlaceOnly : OldFile::Replaceable;
  }

  Made MakeFileBeside(const std::string& name) override {
    const std::wstring path = PathBeside(name);
    m_beside.Reset(
        windowsCalls.CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr));
    if (m_beside.Valid()) {
      m_besidePath = path;
      return Made::Made;
    }
    switch (GetLastError()) {
      case ERROR_FILE_EXISTS:
        return Made::NameTaken;
      case ERROR_ACCESS_DENIED:  // the folder takes no new file, though its files may still be written
        return Made::RefusedByTheFolder;
      default:
        return Made::Failed;
    }
  }

  bool WriteFileBeside(const std::string& bytes) override { return WriteAll(m_beside.Get(), bytes); }

  // Windows's ReplaceFileW carries the old file's attributes, security and
  // identity over.
  bool GiveItTheOldFilesIdentity() override { return true; }

  bool FlushFileBeside() override { return windowsCalls.FlushFileBuffers(m_beside.Get()) && m_beside.Close(); }

  // A file that takes the place of none has the attributes given once it
  // has the name: those of a plain create, or of the file a replacement
  // left under its backup name.
  bool PutItInPlace(bool replacing) override {
    if (replacing) return Replace();
    m_moved = Move(m_besidePath, m_path, MOVEFILE_REPLACE_EXISTING);
    return m_moved && EndsWithAttributes(m_path, m_attributes & kSettableAttributes);
  }

  // A name beside that no file has: a killed run of the same process id may
  // have left one, which the call would take for a backup of its own.
  std::wstring FreePathBeside() const {
    std::wstring path = PathBeside(NextNameBeside());
    for (int attempt = 1; attempt < kNameAttempts && WhatIsAt(path) == AtPath::File; ++attempt)
      path = PathBeside(NextNameBeside());
    return path;
  }

  // The replaced file's attributes and security stay, and so does its
  // identity for whoever tracks it. The new file stays hidden until it has
  // the name; then it is given the attributes, which Windows's call has
  // already moved over and Wine's has not.
  bool Replace() {
    std::wstring backup;
    for (int look = 0; look < kTurnLooks; ++look) {
      if (look > 0) Pause(kTurnPauseMs);
      if (backup.empty() || WhatIsAt(backup) != AtPath::Nothing) backup = FreePathBeside();
      if (windowsCalls.ReplaceFileW(m_path.c_str(), m_besidePath.c_str(), backup.c_str(),
                                    REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) {
        m_moved = true;
        RemoveBeside(backup);
        break;
      }
      const Next next = AfterAFailedReplacement(GetLastError(), backup);
      if (next == Next::Failed) return false;
      if (next == Next::Replaced) break;
    }
    return m_moved && EndsWithAttributes(m_path, m_attributes & kSettableAttributes);
  }

  enum class Next { TryAgain, Replaced, Failed };

  // Where a replacement failed, each file is put where the next attempt
  // finds it, as far as the call left it there to be put.
  Next AfterAFailedReplacement(DWORD error, const std::wstring& backup) {
    switch (WhatIsAt(m_path)) {
      case AtPath::File:
        // Where the call moved the old file to the backup name and another
        // run's file took the name before the new one could, the old text
        // is no one's: the next attempt replaces that run's file.
        if (WhatIsAt(backup) == AtPath::File) RemoveBeside(backup);
        break;
      case AtPath::Nothing:
        // The old file goes back from the backup name, where it lies there,
        // for the next attempt to replace; where it cannot, the new file
        // takes the name.
        if (WhatIsAt(backup) == AtPath::File && Move(backup, m_path, 0)) break;
        m_moved = Move(m_besidePath, m_path, MOVEFILE_REPLACE_EXISTING);
        if (!m_moved) return Next::Failed;
        RemoveBeside(backup);
        return Next::Replaced;
      case AtPath::Unknown:
        return Next::Failed;
    }
    if (!IsBusy(error)) return Next::Failed;
    // Windows's call gives the new file the old one's attributes where it
    // fails part way: hidden again while it waits.
    windowsCalls.SetFileAttributesW(m_besidePath.c_str(), FILE_ATTRIBUTE_HIDDEN);
    return Next::TryAgain;
  }

  // Shared as a reader shares it, so that a page that holds the file does
  // not keep a run from writing it.
  bool OpenInPlace() override {
    m_inPlace.Reset(windowsCalls.CreateFileW(m_path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    return m_inPlace.Valid();
  }

  // Runs that write in place take their turns through a lock on one byte far
  // past the end of any hand-off file: a lock on Windows bars the bytes it
  // covers from every other handle, readers' too, and no read reaches that
  // one. It goes with the handle. A file system without locks lets every run
  // go.
  bool TakeTurn() override {
    OVERLAPPED turnByte{};
    turnByte.Offset = 0xFFFFFFFE;
    turnByte.OffsetHigh = 0x7FFFFFFF;
    if (windowsCalls.LockFileEx(m_inPlace.Get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                                &turnByte))
      return true;
    return GetLastError() != ERROR_LOCK_VIOLATION;
  }

  std::optional<std::string> ReadInPlace(std::size_t most) override {
    if (!FromStart(m_inPlace.Get())) return std::nullopt;
    std::string bytes;
    char piece[4096];
    for (;;) {
      DWORD got = 0;
      if (!windowsCalls.ReadFile(m_inPlace.Get(), piece, sizeof piece, &got, nullptr)) return std::nullopt;
      if (got == 0) return bytes;
      bytes.append(piece, got);
      if (bytes.size() > most) return std::nullopt;
    }
  }

  // Windows's writes take room as they go; one that fails puts the old text
  // back.
  bool ReserveRoom(std::size_t) override { return true; }

  bool Overwrite(const std::string& bytes) override {
    const HANDLE file = m_inPlace.Get();
    return FromStart(file) && WriteAll(file, bytes) && windowsCalls.SetEndOfFile(file) &&
           windowsCalls.FlushFileBuffers(file);
  }

  bool EndInPlace() override { return m_inPlace.Close(); }

  void Pause(unsigned milliseconds) override { windowsCalls.Sleep(milliseconds); }

  std::wstring m_path;
  std::wstring m_folder;  // with its separator
  DWORD m_attributes = 0;
  bool m_exists = false;
  std::optional<Account> m_account;
  std::wstring m_besidePath;  // of the file beside this run made, if any
  OwnedHandle m_beside;
  bool m_moved = false;
  OwnedHandle m_inPlace;
};

}  // namespace

std::unique_ptr<HandOffWriter> HandOffWriterFor(const PathInStudy& path) {
  return std::make_unique<WindowsHandOffWriter>(path);
}

unsigned long ThisProcess() { return GetCurrentProcessId(); }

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
