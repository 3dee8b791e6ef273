// The GTK file chooser as the launcher sets it up, inspected while it is shown.

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <filesystem>
#include <functional>

#include "framework/backend.h"
#include "unit/test_support.h"

namespace {

// The chooser's dialog window, once it is on screen and showing a folder.
GtkWidget* ShownChooser() {
  GtkWidget* found = nullptr;
  GList* windows = gtk_window_list_toplevels();
  for (GList* at = windows; at; at = at->next)
    if (GTK_IS_FILE_CHOOSER_DIALOG(at->data) && gtk_widget_get_visible(GTK_WIDGET(at->data)))
      found = GTK_WIDGET(at->data);
  // Frees the list alone; the windows in it still belong to GTK.
  g_list_free(windows);
  if (!found) return nullptr;
  // Null while the chooser has no folder yet, which makes the caller's timer try again.
  gchar* folder = gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(found));
  g_free(folder);
  return folder ? found : nullptr;
}

// A GTK filter reads just the fields flagged in contains, so the name is matched as text and no
// such file need exist.
bool Matches(GtkFileFilter* filter, const char* name) {
  GtkFileFilterInfo info = {};
  info.contains = GTK_FILE_FILTER_DISPLAY_NAME;
  info.display_name = name;
  return gtk_file_filter_filter(filter, &info);
}

// Runs the chooser; look() sees its window and answers it.
fw::FileChoice ChooseWith(const fw::FileChooserRequest& request, std::function<void(GtkWidget*)> look) {
  // Lives on this stack frame while the timer holds a bare pointer to it, so the timer must be
  // done before ChooseFile returns.
  struct Pending {
    std::function<void(GtkWidget*)> look;
  } pending{std::move(look)};
  // Set before ChooseFile is called, because that call blocks until the dialog is answered. The
  // timer looks every 50 ms until the chooser is ready, then runs look once and stops; look must
  // therefore answer the dialog itself.
  g_timeout_add(
      50,
      [](gpointer data) -> gboolean {
        GtkWidget* chooser = ShownChooser();
        if (!chooser) return G_SOURCE_CONTINUE;
        static_cast<Pending*>(data)->look(chooser);
        return G_SOURCE_REMOVE;
      },
      &pending);
  return fw::ChooseFile(request);
}

class SettingsFileChooser : public ::testing::Test {
 protected:
  void SetUp() override {
    // gtk_init_check returns false without a display, where gtk_init would end the process. A
    // fatal failure here keeps the test body from running.
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "needs a display; the test command runs under Xvfb";
  }
};

TEST_F(SettingsFileChooser, IsTitledFilteredAndStartsInTheNamedFolder) {
  test_support::TempFolder work;
  std::filesystem::create_directory(work.Path() / "Settings");
  const auto previous = std::filesystem::current_path();
  // The request names its folder as the relative path "Settings", so the working directory decides
  // which folder is meant.
  std::filesystem::current_path(work.Path());

  const fw::FileChoice choice =
      ChooseWith({"Select Settings File", {{"All", {}}, {"Text", {"txt"}}}, "Settings"}, [&](GtkWidget* chooser) {
        EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(chooser)), "Select Settings File");
        GSList* filters = gtk_file_chooser_list_filters(GTK_FILE_CHOOSER(chooser));
        ASSERT_EQ(g_slist_length(filters), 2U);
        auto* all = GTK_FILE_FILTER(filters->data);
        auto* text = GTK_FILE_FILTER(filters->next->data);
        EXPECT_STREQ(gtk_file_filter_get_name(all), "All");
        EXPECT_STREQ(gtk_file_filter_get_name(text), "Text");
        // The first filter of the request is the one selected at the start.
        EXPECT_EQ(gtk_file_chooser_get_filter(GTK_FILE_CHOOSER(chooser)), all);
        // The filter with an empty pattern list takes every name tried, even one without a dot.
        EXPECT_TRUE(Matches(all, "README"));
        EXPECT_TRUE(Matches(text, "pilot.txt"));
        EXPECT_TRUE(Matches(text, "PILOT.TXT"));
        EXPECT_TRUE(Matches(text, "Pilot.Txt"));
        // The extension must end the name; ".txt" in the middle does not count.
        EXPECT_FALSE(Matches(text, "pilot.txt.htm"));
        EXPECT_FALSE(Matches(text, "pilot.htm"));
        // The list is the caller's to free, but the filters stay the chooser's.
        g_slist_free(filters);

        gchar* folder = gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(chooser));
        EXPECT_EQ(std::filesystem::path(folder), work.Path() / "Settings");
        g_free(folder);
        // Ends the dialog, so that ChooseFile returns with the Cancel outcome checked below.
        gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_CANCEL);
      });
  // The working directory is shared by the whole process, so later tests need it put back.
  std::filesystem::current_path(previous);
  EXPECT_EQ(choice.outcome, fw::Outcome::Cancel);
}

}  // namespace
