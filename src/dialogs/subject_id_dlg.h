#pragma once

// Asks the person running the study for the subject identifier.

#include <string>

#include "framework/framework.h"

class CSubjectIdDlg : public CDialog {
 public:
  static constexpr int kMaxSubjectIdChars = 50;

  explicit CSubjectIdDlg(CWnd* parent = nullptr);

  std::string m_strSubjectId;  // valid after DoModal returned IDOK

 protected:
  void DoDataExchange(CDataExchange& dx) override;
  bool OnInitDialog() override;

 private:
  fw::Icon m_hIcon;
};
