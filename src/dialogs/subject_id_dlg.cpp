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
  return true;  // focus on the first tab stop, the OK button
}
