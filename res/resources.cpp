// The program's resources: the Subject ID dialog template and the application icon.

#include "resources.h"

#include "app_icon.xpm"
#include "resource.h"

const fw::Resources& LauncherResources() {
  using namespace fw;
  using namespace fw::style;
  // Made on first use, as the application object that asks for it is itself
  // a global, constructed before or after this file's.
  static const Resources table{
      {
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
      },
      {
          {IDR_MAINFRAME, kAppIconLarge, kAppIconSmall},
      },
  };
  return table;
}
