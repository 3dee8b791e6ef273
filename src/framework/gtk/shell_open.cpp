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

// The desktop looks a file's handler up from the file itself, so a page that
// does not exist would reach nobody; its name still says which program shows it.
void LaunchHandlerForName(const std::string& uri) {
  gtk::GString path(g_filename_from_uri(uri.c_str(), nullptr, nullptr));
  if (!path) return;
  gtk::GString type(g_content_type_guess(path.get(), nullptr, 0, nullptr));
  gtk::GObjectRef<GAppInfo> handler(g_app_info_get_default_for_type(type.get(), FALSE));
  if (!handler) return;
  GList uris = {const_cast<char*>(uri.c_str()), nullptr, nullptr};
  g_app_info_launch_uris(handler.get(), &uris, nullptr, nullptr);
}

}  // namespace

// Whether the page then shows is the desktop's business: nothing is reported.
void OpenWithShell(const std::string& verb, const std::string& file) {
  if (verb != "open") return;
  const std::string uri = DesktopUri(file);
  GError* error = nullptr;
  if (g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error)) return;
  gtk::GErrorPtr failed(error);
  LaunchHandlerForName(uri);
}

}  // namespace fw
