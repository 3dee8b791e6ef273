#pragma once

#include "framework/backend.h"
#include "win32_handles.h"

namespace fw::win32 {

// The dialog resource of the same number as the template, run modally by the
// system's dialog manager, which gives the keyboard its usual meaning: Tab
// moves between tab stops, Enter presses the default button, Escape cancels.
class ModalDialog final : public NativeDialog {
 public:
  explicit ModalDialog(DialogEvents& events) : m_events(events) {}

  int Run(int templateId);
  HWND Window() const { return m_window; }

  std::string ItemText(int id) const override;
  void SetItemText(int id, const std::string& text) override;
  void LimitItemText(int id, int maxChars) override;
  void FocusItem(int id) override;
  void SetIcon(Icon icon, bool large) override;
  void End(int result) override;

 private:
  static INT_PTR CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  INT_PTR Handle(UINT message, WPARAM wParam, LPARAM lParam);
  INT_PTR HandleCommand(WPARAM wParam);
  bool PaintMinimized();
  void Command(int id);

  DialogEvents& m_events;
  HWND m_window = nullptr;
  IconHandle m_largeIcon;
  IconHandle m_smallIcon;
  bool m_ended = false;
};

}  // namespace fw::win32
