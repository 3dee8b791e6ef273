#pragma once

// The platform operations behind the framework, for the backends and the
// framework's own code. Every backend folder implements exactly these and
// the two framework.h gives the program (ChooseFile, ShowMessageBox); CMake
// picks one backend per program.

#include <memory>
#include <string>

#include "framework/framework.h"

namespace fw {

// Switches on the platform's three-dimensional control look where it has one.
void EnableControlLook();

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
