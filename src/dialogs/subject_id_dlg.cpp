#include "subject_id_dlg.h"

#include "resource.h"

CSubjectIdDlg::CSubjectIdDlg(CWnd* parent)
    : CDialog(IDD_SUBJECT_ID, parent), m_hIcon(AfxGetApp()->LoadIcon(IDR_MAINFRAME)) {}

void CSubjectIdDlg::DoDataExchange(CDataExchange& dx) {
  CDialog::DoDataExchange(dx);
  DDX_Text(dx, IDC_SUBJECT_ID, m_strSubjectId);
  DDV_MaxChars(dx, m_strSubjectId, kMaxSubjectIdChars);
}

bool CSubjectIdDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SetIcon(m_hIcon, true);
  SetIcon(m_hIcon, false);
  // The experimenter types the identifier as soon as the dialog shows; on the
  // OK button those keys would be lost and Enter would confirm an empty one.
  GotoDlgCtrl(IDC_SUBJECT_ID);
  return false;  // the focus is set
}
