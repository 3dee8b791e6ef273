#pragma once

#include <map>
#include <vector>

#include "framework/backend.h"
#include "gtk_handles.h"

namespace fw::gtk {

// Style rules in force on the screen for as long as the guard lives.
class ScreenStyle {
 public:
  explicit ScreenStyle(const std::string& css);
  ~ScreenStyle();
  ScreenStyle(const ScreenStyle&) = delete;
  ScreenStyle& operator=(const ScreenStyle&) = delete;

 private:
  GObjectRef<GtkCssProvider> m_provider;
};

// A dialog template laid out as a GTK window, run modally.
class ModalDialog final : public NativeDialog {
 public:
  ModalDialog(const DialogTemplate& dialog, DialogEvents& events);

  int Run();
  GtkWindow* Window() const { return GTK_WINDOW(m_window.get()); }

  std::string ItemText(int id) const override;
  void SetItemText(int id, const std::string& text) override;
  void LimitItemText(int id, int maxChars) override;
  void FocusItem(int id) override;
  void SetIcon(Icon icon, bool large) override;
  void End(int result) override;

 private:
  struct BaseUnits {
    int cx, cy;  // pixels per four horizontal, eight vertical dialog units
  };

  BaseUnits MeasureBaseUnits() const;
  GtkWidget* MakeControl(const ControlTemplate& control);
  void MoveFocus(bool forward);
  void Command(int id);

  static gboolean OnKeyPress(GtkWidget*, GdkEventKey* key, gpointer self);
  static gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer self);
  static void OnClicked(GtkButton* button, gpointer self);

  const DialogTemplate& m_dialog;
  DialogEvents& m_events;
  ToplevelWindow m_window;
  ScreenStyle m_style;
  std::map<int, GtkWidget*> m_items;
  std::vector<GtkWidget*> m_tabStops;  // in template order
  GObjectRef<GdkPixbuf> m_largeIcon;
  GObjectRef<GdkPixbuf> m_smallIcon;
  bool m_running = false;
  bool m_ended = false;
  int m_result = -1;
};

}  // namespace fw::gtk
