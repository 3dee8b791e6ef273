#include "framework/framework.h"

// The program's one application object is a global constructed before this runs.
int main(int argc, char** argv) {
  CWinApp* app = AfxGetApp();
  if (!app) return 1;
  return RunApp(*app, std::vector<std::string>(argv, argv + argc));
}
