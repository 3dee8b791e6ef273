#include "launcher_app.h"

// The program's one application object.
CLauncherApp theApp;
