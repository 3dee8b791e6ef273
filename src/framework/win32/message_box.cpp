/*
 * Shows a system message box with one OK button and blocks until it is closed.
 */
#include "modal_dialog.h"
#include "wide_text.h"

namespace fw {

void ShowMessageBox(const std::string& text, const std::string& caption, MessageIcon icon, NativeDialog* owner) {
  // A null owner casts to null, and the box then has no owner window.
  auto* ownerDialog = dynamic_cast<win32::ModalDialog*>(owner);
  const UINT type = MB_OK | (icon == MessageIcon::Exclamation ? MB_ICONEXCLAMATION : 0);
  // The temporary wide strings live until the call returns, so their pointers stay valid while the
  // box is up.
  MessageBoxW(ownerDialog ? ownerDialog->Window() : nullptr, win32::Wide(text).c_str(), win32::Wide(caption).c_str(),
              type);
}

}  // namespace fw
