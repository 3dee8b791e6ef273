#pragma once

// The application framework the launcher is written against: one application
// object with a start-up hook, and template-bound dialogs with data exchange.
// Platform work goes through backend.h.

#include <string>
#include <vector>

#include "backend.h"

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

  fw::HICON LoadIcon(int resourceId) const;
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

// Asks the desktop to open the page with the program it associates with it,
// and does not wait for that program. A page with a query or fragment goes,
// whole, to its own program if that takes URLs whole, else to the web
// browser (the program for https, then for http); never to a program that
// would drop them. Error when no program could be given it.
Outcome OpenWithShell(const std::string& verb, const PageToOpen& page);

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

  // IDOK, IDCANCEL or whatever EndDialog was given; -1 when the dialog
  // could not be shown.
  virtual int DoModal();

  bool UpdateData(bool saveAndValidate = true);
  void EndDialog(int result);
  void SetIcon(fw::HICON icon, bool large);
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
