/*
 * Shows a box with one OK button and blocks until it is closed; without a display the caption and
 * text go to stderr instead.
 */
#include <cstdio>

#include "framework/backend.h"
#include "gtk_handles.h"
#include "modal_dialog.h"

namespace fw {

void ShowMessageBox(const std::string& text, const std::string& caption, MessageIcon icon, NativeDialog* owner) {
  if (!gtk::HaveDisplay()) {
    std::fprintf(stderr, "%s\n%s\n", caption.c_str(), text.c_str());
    return;
  }
  auto* ownerDialog = dynamic_cast<gtk::ModalDialog*>(owner);
  // The message parameter is a printf format, so the text is passed through "%s"; a "%" in it
  // would otherwise be read as a conversion.
  gtk::ToplevelWindow box(gtk_message_dialog_new(
      ownerDialog ? ownerDialog->Window() : nullptr, GTK_DIALOG_MODAL,
      icon == MessageIcon::Exclamation ? GTK_MESSAGE_WARNING : GTK_MESSAGE_OTHER, GTK_BUTTONS_OK, "%s", text.c_str()));
  gtk_window_set_title(GTK_WINDOW(box.get()), caption.c_str());
  gtk_dialog_run(GTK_DIALOG(box.get()));
}

}  // namespace fw
