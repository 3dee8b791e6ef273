/*
 * Builds a GTK window from a dialog template and runs it until a handler ends it. The constructor
 * scales the template's dialog units to pixels by the measured font, creates the controls and
 * records them by id and tab order. Run lets the event handler fill the controls before the window
 * shows, then enters a GTK main loop. Clicks, Escape and the close button pass through Command to
 * the handler, which calls End to store the result and leave the loop.
 */
#include "modal_dialog.h"

#include <algorithm>
#include <string>

namespace fw {
namespace gtk {
namespace {

// Used both as the window's widget name and as the CSS selector. The style is installed for the
// whole screen, so this name is what keeps it to these dialogs.
constexpr const char* kWindowName = "fw-dialog";

// Template fonts are named for another platform; the family falls back to the
// desktop's sans serif while the size stays the template's.
std::string DialogCss(const DialogTemplate& dialog) {
  const std::string scope = std::string("#") + kWindowName;
  return scope + ", " + scope + " * { font-family: \"" + dialog.fontName +
         "\", sans-serif; font-size: " + std::to_string(dialog.fontPoints) + "pt; }\n" +
         // Controls take the size the template gives them, not the theme's minimum.
         scope + " button { min-height: 0; min-width: 0; padding: 0 4px; }\n" + scope +
         " entry { min-height: 0; padding-top: 0; padding-bottom: 0; }\n";
}

// Adding half the denominator rounds to the nearest integer for non-negative values: 50 * 7 / 4 is
// 87.5, computed as 352 / 4 = 88.
int MulDiv(int value, int numerator, int denominator) { return (value * numerator + denominator / 2) / denominator; }

GdkPixbuf* PixbufFromXpm(const char* const* xpm) { return gdk_pixbuf_new_from_xpm_data(const_cast<const char**>(xpm)); }

}  // namespace

// Needs a default screen, so HaveDisplay must have succeeded first. The destructor takes the
// provider off the screen again, or each dialog would leave its style behind.
ScreenStyle::ScreenStyle(const std::string& css) : m_provider(gtk_css_provider_new()) {
  gtk_css_provider_load_from_data(m_provider.get(), css.c_str(), -1, nullptr);
  gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(m_provider.get()),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

ScreenStyle::~ScreenStyle() {
  gtk_style_context_remove_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(m_provider.get()));
}

ModalDialog::ModalDialog(const DialogTemplate& dialog, DialogEvents& events)
    : m_dialog(dialog), m_events(events), m_window(gtk_window_new(GTK_WINDOW_TOPLEVEL)), m_style(DialogCss(dialog)) {
  GtkWindow* window = Window();
  gtk_widget_set_name(m_window.get(), kWindowName);
  gtk_window_set_title(window, dialog.caption);
  gtk_window_set_resizable(window, FALSE);
  gtk_window_set_modal(window, TRUE);
  gtk_window_set_type_hint(window, GDK_WINDOW_TYPE_HINT_DIALOG);
  gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  gtk_window_set_skip_taskbar_hint(window, (dialog.exStyle & style::ExAppWindow) == 0);

  const BaseUnits units = MeasureBaseUnits();
  // A horizontal unit is a quarter of the average letter width and a vertical one an eighth of the
  // line height. With base units 7 by 15, a control of 50 by 14 becomes 88 by 26 pixels.
  auto across = [&](int dialogUnits) { return MulDiv(dialogUnits, units.cx, 4); };
  auto down = [&](int dialogUnits) { return MulDiv(dialogUnits, units.cy, 8); };

  GtkWidget* area = gtk_fixed_new();
  gtk_widget_set_size_request(area, across(dialog.rect.cx), down(dialog.rect.cy));
  gtk_container_add(GTK_CONTAINER(window), area);

  GtkWidget* pendingLabel = nullptr;
  for (const ControlTemplate& control : dialog.controls) {
    GtkWidget* widget = MakeControl(control);
    gtk_widget_set_size_request(widget, across(control.rect.cx), down(control.rect.cy));
    gtk_fixed_put(GTK_FIXED(area), widget, across(control.rect.x), down(control.rect.y));
    // A control without an id is placed but cannot be reached by the item methods. If an id occurs
    // twice, the later control takes the entry.
    if (control.id != kNoControlId) m_items[control.id] = widget;
    if (control.style & style::TabStop) m_tabStops.push_back(widget);
    // A text just before a field names that field, for screen readers too.
    if (pendingLabel && control.kind == ControlKind::Edit)
      gtk_label_set_mnemonic_widget(GTK_LABEL(pendingLabel), widget);
    // Any other control clears the label, so a text names a field only when it comes directly
    // before it.
    pendingLabel = control.kind == ControlKind::LeftText ? widget : nullptr;
    if (control.kind == ControlKind::DefPushButton) {
      // GTK accepts a widget as the window's default only once it can be one, so this comes first.
      // Enter in an entry then activates this button.
      gtk_widget_set_can_default(widget, TRUE);
      gtk_window_set_default(window, widget);
    }
  }

  // A handler on the window runs before GTK's own key handling, so returning TRUE keeps Escape and
  // Tab from the focused control.
  g_signal_connect(window, "key-press-event", G_CALLBACK(OnKeyPress), this);
  g_signal_connect(window, "delete-event", G_CALLBACK(OnDelete), this);
}

// Dividing by 26 gives twice the average letter width, and adding one before halving rounds it: a
// width of 390 pixels gives 15, then 16 / 2 = 8.
ModalDialog::BaseUnits ModalDialog::MeasureBaseUnits() const {
  GObjectRef<PangoLayout> layout(
      gtk_widget_create_pango_layout(m_window.get(), "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  const std::unique_ptr<PangoFontDescription, decltype(&pango_font_description_free)> font(
      pango_font_description_from_string(
          (std::string(m_dialog.fontName) + ", sans-serif " + std::to_string(m_dialog.fontPoints)).c_str()),
      pango_font_description_free);
  pango_layout_set_font_description(layout.get(), font.get());
  int width = 0;
  int height = 0;
  pango_layout_get_pixel_size(layout.get(), &width, &height);
  // Dialog units rest on the average width of the 52 letters, rounded, and the line height.
  return {(width / 26 + 1) / 2, height};
}

GtkWidget* ModalDialog::MakeControl(const ControlTemplate& control) {
  switch (control.kind) {
    case ControlKind::DefPushButton:
    case ControlKind::PushButton: {
      GtkWidget* button = gtk_button_new_with_label(control.text);
      // The id travels with the button so that the one OnClicked handler can tell which command to
      // send.
      g_object_set_data(G_OBJECT(button), "fw-id", GINT_TO_POINTER(control.id));
      g_signal_connect(button, "clicked", G_CALLBACK(OnClicked), this);
      return button;
    }
    case ControlKind::LeftText: {
      GtkWidget* label = gtk_label_new(control.text);
      gtk_label_set_xalign(GTK_LABEL(label), 0.0F);
      gtk_label_set_yalign(GTK_LABEL(label), 0.0F);
      gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
      return label;
    }
    case ControlKind::Edit: {
      GtkWidget* entry = gtk_entry_new();
      gtk_entry_set_text(GTK_ENTRY(entry), control.text);
      gtk_entry_set_has_frame(GTK_ENTRY(entry), (control.style & style::Border) != 0);
      gtk_entry_set_activates_default(GTK_ENTRY(entry), TRUE);
      gtk_entry_set_width_chars(GTK_ENTRY(entry), 1);  // the template sets the width
      return entry;
    }
  }
  return gtk_label_new(nullptr);
}

int ModalDialog::Run() {
  // A true answer puts the focus on the first tab stop; false leaves it where the handler put it.
  if (m_events.HandleInitDialog(*this) && !m_tabStops.empty()) gtk_widget_grab_focus(m_tabStops.front());
  // The handler may already have ended the dialog while initializing. Entering the loop then would
  // hang, as End ignores further calls.
  if (m_ended) return m_result;
  gtk_widget_show_all(m_window.get());
  m_running = true;
  gtk_main();
  m_running = false;
  return m_result;
}

std::string ModalDialog::ItemText(int id) const {
  const auto item = m_items.find(id);
  if (item == m_items.end()) return {};
  if (GTK_IS_ENTRY(item->second)) return gtk_entry_get_text(GTK_ENTRY(item->second));
  if (GTK_IS_LABEL(item->second)) return gtk_label_get_text(GTK_LABEL(item->second));
  if (GTK_IS_BUTTON(item->second)) return gtk_button_get_label(GTK_BUTTON(item->second));
  return {};
}

void ModalDialog::SetItemText(int id, const std::string& text) {
  const auto item = m_items.find(id);
  if (item == m_items.end()) return;
  if (GTK_IS_ENTRY(item->second)) gtk_entry_set_text(GTK_ENTRY(item->second), text.c_str());
  if (GTK_IS_LABEL(item->second)) gtk_label_set_text(GTK_LABEL(item->second), text.c_str());
  if (GTK_IS_BUTTON(item->second)) gtk_button_set_label(GTK_BUTTON(item->second), text.c_str());
}

// GTK cuts text already longer than the limit, and takes 0 as no limit.
void ModalDialog::LimitItemText(int id, int maxChars) {
  const auto item = m_items.find(id);
  if (item != m_items.end() && GTK_IS_ENTRY(item->second)) gtk_entry_set_max_length(GTK_ENTRY(item->second), maxChars);
}

void ModalDialog::FocusItem(int id) {
  const auto item = m_items.find(id);
  if (item != m_items.end()) gtk_widget_grab_focus(item->second);
}

void ModalDialog::SetIcon(Icon icon, bool large) {
  if (!icon) return;
  (large ? m_largeIcon : m_smallIcon).reset(PixbufFromXpm(large ? icon->large : icon->small));
  GList* icons = nullptr;
  for (GdkPixbuf* image : {m_largeIcon.get(), m_smallIcon.get()})
    if (image) icons = g_list_append(icons, image);
  gtk_window_set_icon_list(Window(), icons);
  // Frees the list nodes only; the images still belong to the members.
  g_list_free(icons);
}

// The first result stands. Before the loop runs there is nothing to quit, and Run sees m_ended
// instead.
void ModalDialog::End(int result) {
  if (m_ended) return;
  m_ended = true;
  m_result = result;
  if (m_running) gtk_main_quit();
}

void ModalDialog::Command(int id) {
  if (!m_ended) m_events.HandleCommand(*this, id);
}

void ModalDialog::MoveFocus(bool forward) {
  if (m_tabStops.empty()) return;
  const GtkWidget* focused = gtk_window_get_focus(Window());
  const auto at = std::find(m_tabStops.begin(), m_tabStops.end(), focused);
  const std::size_t count = m_tabStops.size();
  // Focus outside the tab stops moves to the first one. Adding count before subtracting keeps the
  // unsigned index from wrapping: with three stops, going back from 0 gives (0 + 3 - 1) % 3 = 2.
  std::size_t next = 0;
  if (at != m_tabStops.end()) {
    const auto index = static_cast<std::size_t>(at - m_tabStops.begin());
    next = forward ? (index + 1) % count : (index + count - 1) % count;
  }
  gtk_widget_grab_focus(m_tabStops[next]);
}

gboolean ModalDialog::OnKeyPress(GtkWidget*, GdkEventKey* key, gpointer self) {
  auto* dialog = static_cast<ModalDialog*>(self);
  switch (key->keyval) {
    case GDK_KEY_Escape:
      dialog->Command(IDCANCEL);
      return TRUE;
    case GDK_KEY_Tab:
    case GDK_KEY_KP_Tab:
      dialog->MoveFocus((key->state & GDK_SHIFT_MASK) == 0);
      return TRUE;
    // Shift+Tab can arrive as this key of its own, so it goes backward without a look at the
    // modifiers.
    case GDK_KEY_ISO_Left_Tab:
      dialog->MoveFocus(false);
      return TRUE;
    default:
      return FALSE;
  }
}

gboolean ModalDialog::OnDelete(GtkWidget*, GdkEvent*, gpointer self) {
  static_cast<ModalDialog*>(self)->Command(IDCANCEL);
  return TRUE;  // the window goes when the run ends
}

void ModalDialog::OnClicked(GtkButton* button, gpointer self) {
  static_cast<ModalDialog*>(self)->Command(GPOINTER_TO_INT(g_object_get_data(G_OBJECT(button), "fw-id")));
}

}  // namespace gtk

DialogResult RunModalDialog(const DialogTemplate& dialog, DialogEvents& events) {
  if (!gtk::HaveDisplay()) return {-1, {}, true};
  // The window is destroyed on return, so handlers must not keep the NativeDialog they were given.
  gtk::ModalDialog window(dialog, events);
  return {window.Run(), {}};
}

}  // namespace fw
