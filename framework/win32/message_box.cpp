/*
 * Shows a system message box owned by the given dialog's window, or by none without a win32
 * dialog, and returns false when MessageBoxW gives 0.
 */
#include "modal_dialog.h"
#include "text/unicode.h"

namespace fw {

bool ShowMessageBox(const std::string& text, const std::string& caption, MessageIcon icon, NativeDialog* owner) {
  auto* ownerDialog = dynamic_cast<win32::ModalDialog*>(owner);
  const UINT type = MB_OK | (icon == MessageIcon::Exclamation ? MB_ICONEXCLAMATION : 0);
  return MessageBoxW(ownerDialog ? ownerDialog->Window() : nullptr, unicode::Utf16(text).c_str(),
                     unicode::Utf16(caption).c_str(), type) != 0;
}

}  // namespace fw
