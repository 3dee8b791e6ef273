/*
 * Runs a dialog from a template and carries text between its controls and the program's variables.
 * DoModal passes the dialog itself to the backend as the receiver of events; HandleInitDialog
 * stores the window, and while none is stored the calls that need one do nothing. UpdateData sends
 * one CDataExchange through DoDataExchange in either direction, and the first failed check makes
 * the later DDX and DDV calls return at once.
 */
#include "backend.h"
#include "text/unicode.h"

CDialog::CDialog(int templateId, CWnd* parent) : m_pParentWnd(parent), m_nIDTemplate(templateId) {}

fw::DialogResult CDialog::DoModal() {
  const CWinApp* app = AfxGetApp();
  const fw::DialogTemplate* dialog = app ? app->GetResources().FindDialogTemplate(m_nIDTemplate) : nullptr;
  if (!dialog) return {-1, "The program has no dialog template " + std::to_string(m_nIDTemplate) + "."};
  fw::DialogResult result = fw::RunModalDialog(*dialog, *this);
  // The backend's window ends with the modal run, so a later UpdateData must find null here.
  m_pWindow = nullptr;
  return result;
}

bool CDialog::UpdateData(bool saveAndValidate) {
  if (!m_pWindow) return false;
  CDataExchange dx(*m_pWindow, saveAndValidate);
  DoDataExchange(dx);
  return !dx.Failed();
}

void CDialog::EndDialog(int result) {
  if (m_pWindow) m_pWindow->End(result);
}

void CDialog::SetIcon(fw::Icon icon, bool large) {
  if (m_pWindow) m_pWindow->SetIcon(icon, large);
}

void CDialog::GotoDlgCtrl(int id) {
  if (m_pWindow) m_pWindow->FocusItem(id);
}

void CDialog::DoDataExchange(CDataExchange&) {}

bool CDialog::OnInitDialog() {
  UpdateData(false);
  return true;
}

void CDialog::OnOK() {
  // A failed exchange leaves the dialog open for the user to correct the field.
  if (UpdateData(true)) EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

bool CDialog::HandleInitDialog(fw::NativeDialog& window) {
  m_pWindow = &window;
  return OnInitDialog();
}

void CDialog::HandleCommand(fw::NativeDialog&, int id) {
  if (id == IDOK) OnOK();
  if (id == IDCANCEL) OnCancel();
}

void CDataExchange::Fail() {
  m_bFailed = true;
  if (m_idLastControl != fw::kNoControlId) m_window.FocusItem(m_idLastControl);
}

void DDX_Text(CDataExchange& dx, int id, std::string& value) {
  if (dx.Failed()) return;
  dx.PrepareCtrl(id);
  if (dx.m_bSaveAndValidate) {
    value = dx.Window().ItemText(id);
  } else {
    dx.Window().SetItemText(id, value);
  }
}

// Belongs right after the DDX call for the same control, since LastControl tells it which field to
// limit. On saving, a value of exactly maxChars passes.
void DDV_MaxChars(CDataExchange& dx, const std::string& value, int maxChars) {
  if (dx.Failed()) return;
  if (!dx.m_bSaveAndValidate) {
    dx.Window().LimitItemText(dx.LastControl(), maxChars);
    return;
  }
  if (unicode::CharacterCount(value) <= static_cast<std::size_t>(maxChars)) return;
  std::string text = "Please enter no more than %1 characters.";
  text.replace(text.find("%1"), 2, std::to_string(maxChars));
  const CWinApp* app = AfxGetApp();
  fw::ShowMessageBox(text, app ? app->AppName() : std::string(), fw::MessageIcon::Exclamation, &dx.Window());
  dx.Fail();
}
