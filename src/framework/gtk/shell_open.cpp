#include <gio/gio.h>

#include "framework/backend.h"
#include "gtk_handles.h"

namespace fw {
namespace {

constexpr std::string_view kFileScheme = "file://";

// A file URL built by joining a path to "file://" may hold a relative path and
// characters a URI must escape; the desktop is handed the proper URI instead.
std::string DesktopUri(const std::string& url) {
  if (url.compare(0, kFileScheme.size(), kFileScheme) != 0) return url;
  gtk::GString absolute(g_canonicalize_filename(url.c_str() + kFileScheme.size(), nullptr));
  gtk::GString uri(g_filename_to_uri(absolute.get(), nullptr, nullptr));
  return uri ? uri.get() : url;
}

}  // namespace

void OpenWithShell(const std::string& verb, const std::string& file) {
  if (verb != "open") return;
  // Whatever the desktop fails at, it tells the user itself or not at all.
  GError* error = nullptr;
  g_app_info_launch_default_for_uri(DesktopUri(file).c_str(), nullptr, &error);
  gtk::GErrorPtr ignored(error);
}

}  // namespace fw
