// The GTK dialog built from the Subject ID template, in a real window.

#include "framework/gtk/modal_dialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "resource.h"
#include "resources.h"

namespace {

using fw::NativeDialog;

constexpr int kLeftOpen = -2;

// Stands in for the dialog object: looks at the shown window once the main
// loop is idle, then leaves it as the check says.
class Probe final : public fw::DialogEvents {
 public:
  std::function<void(GtkWindow*, NativeDialog&)> check;
  std::vector<int> commands;
  int focusOnInit = fw::kNoControlId;  // focused by the handler, which then returns false

  bool HandleInitDialog(NativeDialog& window) override {
    m_window = &window;
    window.LimitItemText(IDC_SUBJECT_ID, 50);
    window.SetIcon(LauncherResources().FindIcon(IDR_MAINFRAME), true);
    window.SetIcon(LauncherResources().FindIcon(IDR_MAINFRAME), false);
    if (focusOnInit != fw::kNoControlId) window.FocusItem(focusOnInit);
    g_idle_add(OnIdle, this);
    return focusOnInit == fw::kNoControlId;
  }
  void HandleCommand(NativeDialog& window, int id) override {
    commands.push_back(id);
    window.End(id);
  }

 private:
  static gboolean OnIdle(gpointer self) {
    auto* probe = static_cast<Probe*>(self);
    auto& dialog = dynamic_cast<fw::gtk::ModalDialog&>(*probe->m_window);
    probe->check(dialog.Window(), dialog);
    dialog.End(kLeftOpen);  // a failed check must not leave the loop running
    return G_SOURCE_REMOVE;
  }

  NativeDialog* m_window = nullptr;
};

class GtkDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "needs a display; the test command runs under Xvfb";
  }

  static GtkWidget* Child(GtkWindow* window, GType type, int skip = 0) {
    GtkWidget* area = gtk_bin_get_child(GTK_BIN(window));
    GList* children = gtk_container_get_children(GTK_CONTAINER(area));
    GtkWidget* found = nullptr;
    for (GList* at = children; at && !found; at = at->next)
      if (G_TYPE_CHECK_INSTANCE_TYPE(at->data, type) && skip-- == 0) found = GTK_WIDGET(at->data);
    g_list_free(children);
    return found;
  }

  static GdkRectangle Bounds(GtkWidget* widget) {
    GtkAllocation allocation;
    gtk_widget_get_allocation(widget, &allocation);
    return allocation;
  }

  static int RunDialog(const fw::DialogTemplate& dialog, Probe& probe) {
    fw::gtk::ModalDialog window(dialog, probe);
    return window.Run();
  }
};

TEST_F(GtkDialog, LooksLikeTheTemplateAndTakesTheKeyboardAsADialogShould) {
  Probe probe;
  probe.check = [](GtkWindow* window, NativeDialog& dialog) {
    EXPECT_STREQ(gtk_window_get_title(window), "Subject ID");
    EXPECT_FALSE(gtk_window_get_resizable(window));

    GtkWidget* ok = Child(window, GTK_TYPE_BUTTON, 0);
    GtkWidget* cancel = Child(window, GTK_TYPE_BUTTON, 1);
    GtkWidget* label = Child(window, GTK_TYPE_LABEL);
    GtkWidget* field = Child(window, GTK_TYPE_ENTRY);
    ASSERT_TRUE(ok && cancel && label && field);
    EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(ok)), "OK");
    EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(cancel)), "Cancel");
    EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(label)), "Please Enter a Subject ID...");

    EXPECT_EQ(gtk_window_get_focus(window), ok);
    EXPECT_TRUE(gtk_widget_has_default(ok));
    EXPECT_TRUE(gtk_entry_get_activates_default(GTK_ENTRY(field)));
    EXPECT_EQ(gtk_entry_get_max_length(GTK_ENTRY(field)), 50);

    // The label names the field for assistive technology.
    AtkRelationSet* relations = atk_object_ref_relation_set(gtk_widget_get_accessible(field));
    AtkRelation* labelledBy = atk_relation_set_get_relation_by_type(relations, ATK_RELATION_LABELLED_BY);
    ASSERT_NE(labelledBy, nullptr);
    GPtrArray* targets = atk_relation_get_target(labelledBy);
    ASSERT_EQ(targets->len, 1U);
    EXPECT_EQ(g_ptr_array_index(targets, 0), gtk_widget_get_accessible(label));
    g_object_unref(relations);

    // Placed as the template places them, in proportion.
    const GdkRectangle okBox = Bounds(ok), cancelBox = Bounds(cancel), fieldBox = Bounds(field);
    EXPECT_EQ(okBox.x, cancelBox.x);
    EXPECT_EQ(okBox.width, cancelBox.width);
    EXPECT_LT(okBox.y + okBox.height, cancelBox.y);
    EXPECT_NEAR(static_cast<double>(fieldBox.width) / okBox.width, 206.0 / 50.0, 0.1);
    EXPECT_GT(fieldBox.y, Bounds(label).y);

    GList* icons = gtk_window_get_icon_list(window);
    ASSERT_EQ(g_list_length(icons), 2U);
    EXPECT_EQ(gdk_pixbuf_get_width(GDK_PIXBUF(icons->data)), 32);
    EXPECT_EQ(gdk_pixbuf_get_width(GDK_PIXBUF(icons->next->data)), 16);
    g_list_free(icons);

    dialog.End(IDOK);
  };
  EXPECT_EQ(RunDialog(*LauncherResources().FindDialogTemplate(IDD_SUBJECT_ID), probe), IDOK);
}

// A handler that puts the focus itself keeps it there once the window shows,
// and keys typed then reach that field.
TEST_F(GtkDialog, KeepsTheFocusTheHandlerGave) {
  Probe probe;
  probe.focusOnInit = IDC_SUBJECT_ID;
  probe.check = [](GtkWindow* window, NativeDialog& dialog) {
    GtkWidget* field = Child(window, GTK_TYPE_ENTRY);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(gtk_window_get_focus(window), field);
    for (const guint key : {GDK_KEY_P, GDK_KEY_minus, GDK_KEY_0}) {
      GdkEvent* press = gdk_event_new(GDK_KEY_PRESS);
      press->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(GTK_WIDGET(window))));
      press->key.keyval = key;
      gdk_event_set_device(press, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
      gtk_main_do_event(press);
      gdk_event_free(press);
    }
    EXPECT_EQ(dialog.ItemText(IDC_SUBJECT_ID), "P-0");
    dialog.End(IDOK);
  };
  EXPECT_EQ(RunDialog(*LauncherResources().FindDialogTemplate(IDD_SUBJECT_ID), probe), IDOK);
}

TEST_F(GtkDialog, CloseBoxCancels) {
  Probe probe;
  probe.check = [](GtkWindow* window, NativeDialog&) {
    // What the window manager sends when the close box is clicked.
    GdkEvent* close = gdk_event_new(GDK_DELETE);
    close->any.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(GTK_WIDGET(window))));
    gtk_main_do_event(close);
    gdk_event_free(close);
  };
  EXPECT_EQ(RunDialog(*LauncherResources().FindDialogTemplate(IDD_SUBJECT_ID), probe), IDCANCEL);
  EXPECT_EQ(probe.commands, std::vector<int>{IDCANCEL});
}

TEST_F(GtkDialog, GrowsWithTheTemplateFont) {
  int widths[2] = {0, 0};
  const int points[2] = {8, 16};
  for (int i = 0; i < 2; ++i) {
    fw::DialogTemplate dialog = *LauncherResources().FindDialogTemplate(IDD_SUBJECT_ID);
    dialog.fontPoints = points[i];
    Probe probe;
    probe.check = [&](GtkWindow* window, NativeDialog& shown) {
      widths[i] = Bounds(Child(window, GTK_TYPE_ENTRY)).width;
      shown.End(IDCANCEL);
    };
    RunDialog(dialog, probe);
  }
  EXPECT_NEAR(static_cast<double>(widths[1]) / widths[0], 2.0, 0.25);
}

// Whether the window's state, as the X server holds it for the desktop's
// taskbar, has it left off the taskbar.
bool SkipsTheTaskbar(GtkWindow* window) {
  GdkAtom type = GDK_NONE;
  gint format = 0;
  gint length = 0;
  guchar* data = nullptr;
  if (!gdk_property_get(gtk_widget_get_window(GTK_WIDGET(window)), gdk_atom_intern_static_string("_NET_WM_STATE"),
                        gdk_atom_intern_static_string("ATOM"), 0, 1024, FALSE, &type, &format, &length, &data))
    return false;  // no state at all
  const auto* atoms = reinterpret_cast<const GdkAtom*>(data);
  const auto* end = atoms + static_cast<std::size_t>(length) / sizeof(GdkAtom);
  const bool skips = std::find(atoms, end, gdk_atom_intern_static_string("_NET_WM_STATE_SKIP_TASKBAR")) != end;
  g_free(data);
  return skips;
}

// The Subject ID dialog is the program's own window: behind the browser, it
// is found again from the taskbar. A dialog without the app-window style
// belongs to a window of its program and stays off the taskbar.
TEST_F(GtkDialog, IsOnTheTaskbarAsTheProgramsOwnWindow) {
  ASSERT_STREQ(G_OBJECT_TYPE_NAME(gdk_display_get_default()), "GdkX11Display")
      << "reads the window's state from the X server; the test command runs under Xvfb";
  const fw::DialogTemplate& subjectId = *LauncherResources().FindDialogTemplate(IDD_SUBJECT_ID);
  fw::DialogTemplate owned = subjectId;
  owned.exStyle &= ~fw::style::ExAppWindow;
  struct Case {
    const char* what;
    const fw::DialogTemplate& dialog;
    bool skips;
  };
  const Case cases[] = {{"the Subject ID dialog", subjectId, false},
                        {"a dialog without the app-window style", owned, true}};
  for (const Case& c : cases) {
    Probe probe;
    probe.check = [&](GtkWindow* window, NativeDialog& dialog) {
      EXPECT_EQ(SkipsTheTaskbar(window), c.skips) << c.what;
      dialog.End(IDCANCEL);
    };
    EXPECT_EQ(RunDialog(c.dialog, probe), IDCANCEL) << c.what;
  }
}

}  // namespace
