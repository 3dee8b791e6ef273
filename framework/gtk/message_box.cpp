/*
 * Shows a modal message with an OK button and returns once it is closed, or returns false without
 * showing anything when there is no display.
 */
#include "framework/backend.h"
#include "gtk_handles.h"
#include "modal_dialog.h"

namespace fw {

bool ShowMessageBox(const std::string& text, const std::string& caption, MessageIcon icon, NativeDialog* owner) {
  if (!gtk::HaveDisplay()) return false;
  // A null owner gives a null result here, and the box then has no parent.
  auto* ownerDialog = dynamic_cast<gtk::ModalDialog*>(owner);
  gtk::ToplevelWindow box(gtk_message_dialog_new(
      ownerDialog ? ownerDialog->Window() : nullptr, GTK_DIALOG_MODAL,
      icon == MessageIcon::Exclamation ? GTK_MESSAGE_WARNING : GTK_MESSAGE_OTHER, GTK_BUTTONS_OK, "%s", text.c_str()));
  gtk_window_set_title(GTK_WINDOW(box.get()), caption.c_str());
  gtk_dialog_run(GTK_DIALOG(box.get()));
  return true;
}

}  // namespace fw
