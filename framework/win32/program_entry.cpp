#include "framework/framework.h"
#include "text/unicode.h"

// The runtime splits the command line as every Windows program's does; element
// 0 is the program as the command line spelt it. The wide form reaches names
// outside the code page.
extern "C" int wmain(int argc, wchar_t* argv[]) {
  CWinApp* app = AfxGetApp();
  if (!app) return 1;
  std::vector<std::string> arguments;
  for (int i = 0; i < argc; ++i) arguments.push_back(unicode::Utf8(argv[i]));
  return RunApp(*app, std::move(arguments));
}
