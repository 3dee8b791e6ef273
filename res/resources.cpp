// The program's resources: the Subject ID dialog template and the application icon.

#include "app_icon.xpm"
#include "framework/dialog_template.h"
#include "resource.h"

namespace fw {
namespace {

using namespace style;

const DialogTemplate kDialogs[] = {
    {IDD_SUBJECT_ID,
     {0, 0, 228, 94},
     "Subject ID",
     "MS Sans Serif",
     8,
     Popup | Visible | Caption | SysMenu | ModalFrame | SetFont,
     ExAppWindow,
     {
         {ControlKind::DefPushButton, IDOK, "OK", {176, 7, 50, 14}, TabStop},
         {ControlKind::PushButton, IDCANCEL, "Cancel", {176, 23, 50, 14}, TabStop},
         {ControlKind::LeftText, kNoControlId, "Please Enter a Subject ID...", {13, 13, 122, 8}, Group},
         {ControlKind::Edit, IDC_SUBJECT_ID, "", {13, 60, 206, 14}, Border | TabStop | AutoHScroll},
     }},
};

const IconResource kAppIcon = {kAppIconLarge, kAppIconSmall};

}  // namespace

const DialogTemplate* FindDialogTemplate(int id) {
  for (const DialogTemplate& dialog : kDialogs)
    if (dialog.id == id) return &dialog;
  return nullptr;
}

const IconResource* FindIcon(int id) { return id == IDR_MAINFRAME ? &kAppIcon : nullptr; }

}  // namespace fw
