#pragma once

// The platform operations behind the framework. Every backend folder
// implements exactly these; CMake picks one backend per program.

#include <memory>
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
  // focus on the first tab stop; false leaves it where the handler put it.
  virtual bool HandleInitDialog(NativeDialog& window) = 0;
  // A button was pressed; Enter gives the default button, Escape and the
  // close box give the cancel command.
  virtual void HandleCommand(NativeDialog& window, int id) = 0;

 protected:
  ~DialogEvents() = default;
};

// Switches on the platform's three-dimensional control look where it has one.
void EnableControlLook();

// A backend that returns Error (or -1 for a dialog) says why here first; the
// caller decides whether and how to show it.
void SetError(std::string text);
const std::string& GetError();

// Cancel when the person closed the chooser; Error when it could not be used.
FileChoice ChooseFile(const FileChooserRequest& request);

// One OK button. owner is the dialog the box belongs to, or null.
void ShowMessageBox(const std::string& text, const std::string& caption, MessageIcon icon = MessageIcon::None,
                    NativeDialog* owner = nullptr);

// Shows the dialog until a handler ends it; the result it ended with, or -1
// when the window could not be made.
int RunModalDialog(const DialogTemplate& dialog, DialogEvents& events);

// A page for the desktop to open, built by its caller; a backend uses the
// parts it needs and takes none of them apart.
struct PageToOpen {
  std::string url;        // a file URL, escaped
  std::string iri;        // the same with the characters beyond ASCII as themselves
  std::string localPath;  // the file it names, "/" between names
  std::string fileType;   // the file name's extension with its dot, or empty
  bool hasQueryOrFragment = false;
};

// A program the desktop associates with a file type or a URL scheme.
class DesktopProgram {
 public:
  virtual ~DesktopProgram() = default;
  // Whether the program is handed a URL as it is, query and fragment
  // included, rather than the name of the file it names.
  virtual bool TakesUrlsWhole() const = 0;
  // Starts the program with the URL and does not wait for it. Error when it
  // could not be given it.
  virtual Outcome Start(const std::string& url) = 0;
};

// What the desktop offers for one hand-over of a page.
class Desktop {
 public:
  virtual ~Desktop() = default;
  // Opens a page without query or fragment as the desktop opens a file URL
  // (double-click, `gio open`), and does not wait for the program.
  virtual Outcome OpenPlain(const PageToOpen& page) = 0;
  // The program that opens the page's kind of file; null when there is none.
  virtual std::unique_ptr<DesktopProgram> ProgramForPage(const PageToOpen& page) = 0;
  // The program for URLs of the scheme ("https"); null when there is none.
  virtual std::unique_ptr<DesktopProgram> ProgramForScheme(const std::string& scheme) = 0;
};

// The desktop, for the verb ("open"); null when it has no such action.
std::unique_ptr<Desktop> DesktopFor(const std::string& verb);

}  // namespace fw
