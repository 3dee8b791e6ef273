// A browser for the end-to-end runs: a Windows program, so that it finds its
// arguments as a real browser does, by splitting its own command line. It
// writes down that line, the arguments CommandLineToArgvW makes of it and
// those the C runtime made of it, one a line after a tag, in UTF-8, into
// recorded-arguments.txt beside itself.
//
// Usage, as an open command: "...\argument_recorder.exe" "%1"

#include <cstdio>
#include <string>

// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

namespace {

std::string Utf8(const std::wstring& text) {
  const int size = static_cast<int>(text.size());
  std::string bytes(text.size() * 3, '\0');
  bytes.resize(static_cast<std::size_t>(WideCharToMultiByte(CP_UTF8, 0, text.data(), size, bytes.data(),
                                                            static_cast<int>(bytes.size()), nullptr, nullptr)));
  return bytes;
}

}  // namespace

int wmain(int argc, wchar_t* argv[]) {
  std::string record = "line\t" + Utf8(GetCommandLineW()) + "\n";
  int count = 0;
  wchar_t** split = CommandLineToArgvW(GetCommandLineW(), &count);
  for (int i = 1; split && i < count; ++i) record += "split\t" + Utf8(split[i]) + "\n";
  LocalFree(split);
  for (int i = 1; i < argc; ++i) record += "runtime\t" + Utf8(argv[i]) + "\n";

  // Whole or not at all: the test reads the file once it is there.
  wchar_t self[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
  if (length == 0 || length == MAX_PATH) return 1;
  std::wstring path(self, length);
  path.erase(path.find_last_of(L'\\') + 1);
  const std::wstring part = path + L"recorded-arguments.part", done = path + L"recorded-arguments.txt";
  std::FILE* file = _wfopen(part.c_str(), L"wb");
  if (!file) return 1;
  const bool written = std::fwrite(record.data(), 1, record.size(), file) == record.size();
  if (std::fclose(file) != 0 || !written) return 1;
  return MoveFileExW(part.c_str(), done.c_str(), MOVEFILE_REPLACE_EXISTING) ? 0 : 1;
}
