#include "framework/framework.h"
#include "scripted_backend.h"

// A program on this backend shows nothing, so its script is that of a person
// with no screen: the file chooser is cancelled, no dialog or message box can
// show, and a page handed over is only recorded.
int main(int argc, char** argv) {
  CWinApp* app = AfxGetApp();
  if (!app) return 1;
  fw::scripted::Session& session = fw::scripted::CurrentSession();
  session.chooserAnswers.push_back({fw::Outcome::Cancel, {}});
  session.dialogFailure = fw::DialogResult{-1, "The scripted backend shows no dialog."};
  session.boxesCannotShow = true;
  return RunApp(*app, std::vector<std::string>(argv, argv + argc));
}
