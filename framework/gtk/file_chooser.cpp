/*
 * Asks for one existing file through GTK's native chooser. ChooseFile turns each requested filter
 * into glob patterns, opens in a folder that exists, and reports the chosen path, a cancel, or an
 * error when there is no display.
 */
#include <cctype>

#include "framework/backend.h"
#include "gtk_handles.h"

namespace fw {
namespace {

// A glob for names with the extension in any case, as GTK 3's patterns match
// case as written: "txt" gives "*.[tT][xX][tT]".
std::string AnyCaseGlob(const std::string& extension) {
  std::string glob = "*.";
  for (const char c : extension) {
    // The cast matters: passing a negative char to isalpha or tolower is undefined. Digits and
    // other non-letters go into the glob unchanged, so "mp3" gives "*.[mM][pP]3".
    const unsigned char byte = static_cast<unsigned char>(c);
    if (!std::isalpha(byte)) {
      glob += c;
      continue;
    }
    glob += '[';
    glob += static_cast<char>(std::tolower(byte));
    glob += static_cast<char>(std::toupper(byte));
    glob += ']';
  }
  return glob;
}

// A relative folder is resolved against the current directory. If the result is missing or is not
// a directory, the current directory is used instead.
std::string StartingFolder(const std::string& initialFolder) {
  gtk::GlibText current(g_get_current_dir());
  gtk::GlibText wanted(g_canonicalize_filename(initialFolder.c_str(), current.get()));
  return g_file_test(wanted.get(), G_FILE_TEST_IS_DIR) ? wanted.get() : current.get();
}

}  // namespace

FileChoice ChooseFile(const FileChooserRequest& request) {
  if (!gtk::HaveDisplay()) return {Outcome::Error, {}, {}, true};
  gtk::GObjectRef<GtkFileChooserNative> chooser(
      gtk_file_chooser_native_new(request.title.c_str(), nullptr, GTK_FILE_CHOOSER_ACTION_OPEN, "_Open", "_Cancel"));
  GtkFileChooser* files = GTK_FILE_CHOOSER(chooser.get());

  for (const FileFilter& wanted : request.filters) {
    // The new filter has a floating reference which the chooser takes over in add_filter, so it
    // needs no guard here.
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, wanted.name.c_str());
    for (const std::string& extension : wanted.extensions)
      gtk_file_filter_add_pattern(filter, AnyCaseGlob(extension).c_str());
    if (wanted.extensions.empty()) gtk_file_filter_add_pattern(filter, "*");  // names without a dot too
    gtk_file_chooser_add_filter(files, filter);
    // Comparing addresses finds the first element, which makes the first requested filter the
    // preselected one.
    if (&wanted == &request.filters.front()) gtk_file_chooser_set_filter(files, filter);
  }
  gtk_file_chooser_set_current_folder(files, StartingFolder(request.initialFolder).c_str());

  // Closing the chooser in any way other than accepting counts as a cancel.
  if (gtk_native_dialog_run(GTK_NATIVE_DIALOG(chooser.get())) != GTK_RESPONSE_ACCEPT) return {Outcome::Cancel, {}};
  gtk::GlibText path(gtk_file_chooser_get_filename(files));
  if (!path) return {Outcome::Cancel, {}};  // the chooser offers local files only
  return {Outcome::Okay, path.get()};
}

}  // namespace fw
