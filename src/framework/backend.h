#pragma once

// The platform operations behind the framework. Every backend folder
// implements exactly these; CMake picks one backend per program.

#include <memory>
#include <string>
#include <vector>

#include "dialog_template.h"
#include "page_to_open.h"

namespace fw {

// An icon of the program's resource table, as the framework hands it round.
using Icon = const IconResource*;

enum class Outcome { Okay, Cancel, Error };

struct FileFilter {
  std::string name;
  // The file-name extensions it shows, without the dot, matched in either
  // case; none means every file.
  std::vector<std::string> extensions;
};

struct FileChooserRequest {
  std::string title;
  std::vector<FileFilter> filters;  // the first is selected
  std::string initialFolder;        // relative to the working folder; ignored when missing
};

struct FileChoice {
  Outcome outcome;
  std::string path;  // full path of an existing file when Okay
  // When Error, why, in the platform's words. Where there is no display to
  // show the chooser on, noDisplay is set and the reason is a clause the
  // program completes with what to do instead.
  std::string reason{};
  bool noDisplay = false;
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
  virtual void SetIcon(Icon icon, bool large) = 0;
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

// Cancel when the person closed the chooser; Error when it could not be used.
FileChoice ChooseFile(const FileChooserRequest& request);

// One OK button. owner is the dialog the box belongs to, or null. False when
// the box could not be shown, as where there is no display: the caller then
// says it another way.
bool ShowMessageBox(const std::string& text, const std::string& caption, MessageIcon icon = MessageIcon::None,
                    NativeDialog* owner = nullptr);

// How a modal dialog ended: the result a handler ended it with, or -1 and
// why it could not be shown, in the platform's words.
struct DialogResult {
  int result;
  std::string reason{};
};

// Shows the dialog until a handler ends it.
DialogResult RunModalDialog(const DialogTemplate& dialog, DialogEvents& events);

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

// What the desktop offers for one hand-over of a page. A backend uses the
// parts of the page it needs and takes none of them apart.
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
