#pragma once

// The launcher: settles the settings file and subject identifier for one
// study run, leaves them for the study pages and opens the run's start page.

#include "framework/framework.h"

class CLauncherApp : public CWinApp {
 public:
  CLauncherApp();
  ~CLauncherApp() override = default;

  // The program's exit status, the same on every system.
  enum class ExitStatus { PageHandedOn = 0, FailureShown = 1, Cancelled = 2 };

  // Does the whole run; always false, so the program ends when it returns.
  bool InitInstance() override;

 private:
  ExitStatus Launch();
};
