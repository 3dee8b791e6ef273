#pragma once

// The platform operations behind the framework. Every backend folder
// implements exactly these; CMake picks one backend per program.

#include <string>
#include <vector>

#include "dialog_template.h"

namespace fw {

using HICON = const IconResource*;

enum class Outcome { Okay, Cancel, Error };

struct FileFilter {
  std::string name;
  std::string pattern;  // "*.*" means every file; letters match either case
};

struct FileChooserRequest {
  std::string title;
  std::vector<FileFilter> filters;  // the first is selected
  std::string initialFolder;        // relative to the working folder; ignored when missing
};

struct FileChoice {
  Outcome outcome;
  std::string path;  // full path of an existing file when Okay
};

enum class MessageIcon { None, Exclamation };

// One dialog window while it is shown; handed to the dialog object's handlers.
class NativeDialog {
 public:
  virtual std::string ItemText(int id) const = 0;
  virtual void SetItemText(int id, const std::string& text) = 0;
  // Stops typing and pasting at maxChars characters (not bytes).
  virtual void LimitItemText(int id, int maxChars) = 0;
  virtual void FocusItem(int id) = 0;
  virtual void SetIcon(HICON icon, bool large) = 0;
  // Ends the modal run once the current handler returns.
  virtual void End(int result) = 0;

 protected:
  ~NativeDialog() = default;
};

// What a backend calls back while a dialog is shown.
class DialogEvents {
 public:
  // The window and its controls exist but are not shown yet. True puts the
  // focus on the first tab stop.
  virtual bool HandleInitDialog(NativeDialog& window) = 0;
  // A button was pressed; Enter gives the default button, Escape and the
  // close box give the cancel command.
  virtual void HandleCommand(NativeDialog& window, int id) = 0;

 protected:
  ~DialogEvents() = default;
};

// Switches on the platform's three-dimensional control look where it has one.
void EnableControlLook();

// Cancel when the person closed the chooser; Error when it could not be used,
// after the backend has told the person why.
FileChoice ChooseFile(const FileChooserRequest& request);

// One OK button. owner is the dialog the box belongs to, or null.
void ShowMessageBox(const std::string& text, const std::string& caption, MessageIcon icon = MessageIcon::None,
                    NativeDialog* owner = nullptr);

// Shows the dialog until a handler ends it; the result it ended with, or -1
// when the window could not be made.
int RunModalDialog(const DialogTemplate& dialog, DialogEvents& events);

// Asks the desktop to open a file or URL with the program it associates with
// it, and does not wait for that program. Error when no program could be given it.
Outcome OpenWithShell(const std::string& verb, const std::string& file);

}  // namespace fw
