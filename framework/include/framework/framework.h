#pragma once

// The application framework the launcher is written against: one application
// object with a start-up hook, template-bound dialogs with data exchange, the
// file chooser, message boxes and the hand-over of a page. The backends'
// side of it is backend.h.

#include <string>
#include <vector>

#include "dialog_template.h"
#include "page/page_to_open.h"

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
  // When Error, why, in the platform's words; where there is no display to
  // show the chooser on, noDisplay alone, and the program says it.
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

// Cancel when the person closed the chooser; Error when it could not be used.
FileChoice ChooseFile(const FileChooserRequest& request);

// One OK button. owner is the dialog the box belongs to, or null. False when
// the box could not be shown, as where there is no display: the caller then
// says it another way.
bool ShowMessageBox(const std::string& text, const std::string& caption, MessageIcon icon = MessageIcon::None,
                    NativeDialog* owner = nullptr);

// How a modal dialog ended: the result a handler ended it with, or -1 and
// why it could not be shown, in the platform's words; where there is no
// display to show it on, noDisplay alone, and the program says it.
struct DialogResult {
  int result;
  std::string reason{};
  bool noDisplay = false;
};

}  // namespace fw

class CWnd {
 public:
  CWnd() = default;
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;
  virtual ~CWnd() = default;
};

class CWinApp {
 public:
  // The dialogs and icons are looked up in resources, which must outlive the
  // application. Without a name the application is named after the program's file.
  explicit CWinApp(const fw::Resources& resources, const char* appName = nullptr);
  CWinApp(const CWinApp&) = delete;
  CWinApp& operator=(const CWinApp&) = delete;
  virtual ~CWinApp();

  // Called once at start-up. There is no message loop: the program ends when it returns.
  virtual bool InitInstance();
  // The program's exit status: whatever SetExitStatus was last given, or 0.
  virtual int ExitInstance();

  fw::Icon LoadIcon(int resourceId) const;
  const fw::Resources& GetResources() const { return *m_pResources; }
  void Enable3dControlsStatic();

  // Element 0 is the program's path as it was started, then the arguments.
  const std::vector<std::string>& Arguments() const { return m_arguments; }
  const std::string& AppName() const { return m_strAppName; }

  CWnd* m_pMainWnd = nullptr;

 protected:
  void SetExitStatus(int status) { m_nExitStatus = status; }

 private:
  friend int RunApp(CWinApp& app, std::vector<std::string> arguments);

  const fw::Resources* m_pResources;
  std::string m_strAppName;
  std::vector<std::string> m_arguments;
  int m_nExitStatus = 0;
};

CWinApp* AfxGetApp();

namespace fw {

// Hands the page over to the desktop, which opens it with the program it
// associates with it; does not wait for that program. A page with a query or
// fragment goes, whole, to its own program if that takes URLs whole, else to
// the web browser (the program for https, then for http); never to a program
// that would drop them. Error when no program could be given it.
Outcome HandOver(const std::string& verb, const PageToOpen& page);

}  // namespace fw

// Starts the application: names it, calls InitInstance and then ExitInstance,
// whose result is the program's exit status.
int RunApp(CWinApp& app, std::vector<std::string> arguments);

// One exchange between a dialog's controls and its members; after a failed
// check the rest of the exchange is skipped.
class CDataExchange {
 public:
  CDataExchange(fw::NativeDialog& window, bool saveAndValidate)
      : m_bSaveAndValidate(saveAndValidate), m_window(window) {}

  const bool m_bSaveAndValidate;  // controls to members when true

  fw::NativeDialog& Window() const { return m_window; }
  void PrepareCtrl(int id) { m_idLastControl = id; }
  int LastControl() const { return m_idLastControl; }
  // Puts the focus back on the control being checked.
  void Fail();
  bool Failed() const { return m_bFailed; }

 private:
  fw::NativeDialog& m_window;
  int m_idLastControl = fw::kNoControlId;
  bool m_bFailed = false;
};

void DDX_Text(CDataExchange& dx, int id, std::string& value);
// Limits the last exchanged field to maxChars characters; on saving, refuses
// a longer text with a warning box.
void DDV_MaxChars(CDataExchange& dx, const std::string& value, int maxChars);

class CDialog : public CWnd, private fw::DialogEvents {
 public:
  explicit CDialog(int templateId, CWnd* parent = nullptr);

  // IDOK, IDCANCEL or whatever EndDialog was given; -1, and why, when the
  // dialog could not be shown.
  virtual fw::DialogResult DoModal();

  bool UpdateData(bool saveAndValidate = true);
  void EndDialog(int result);
  void SetIcon(fw::Icon icon, bool large);
  // Puts the keyboard focus on the control; from OnInitDialog, which then returns false.
  void GotoDlgCtrl(int id);

 protected:
  virtual void DoDataExchange(CDataExchange& dx);
  virtual bool OnInitDialog();
  virtual void OnOK();
  virtual void OnCancel();

  CWnd* m_pParentWnd;

 private:
  bool HandleInitDialog(fw::NativeDialog& window) override;
  void HandleCommand(fw::NativeDialog& window, int id) override;

  int m_nIDTemplate;
  fw::NativeDialog* m_pWindow = nullptr;  // set only while the dialog is shown
};
