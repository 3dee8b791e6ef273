#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include "framework/backend.h"
#include "gtk_handles.h"

namespace fw {
namespace {

struct LoopUnref {
  void operator()(GMainLoop* loop) const { g_main_loop_unref(loop); }
};

struct KeyFileFree {
  void operator()(GKeyFile* keys) const { g_key_file_free(keys); }
};

// The file a file URI names: everything before its query and fragment.
std::string LocalPath(const std::string& uri) {
  const std::string file = uri.substr(0, uri.find_first_of("?#"));
  gtk::GlibText path(g_filename_from_uri(file.c_str(), nullptr, nullptr));
  return path ? path.get() : std::string();
}

// The desktop chooses a file's program from the file; a page that does not
// exist is still given to the program its name implies.
GAppInfo* HandlerForFile(const std::string& path) {
  gtk::GObjectRef<GFile> file(g_file_new_for_path(path.c_str()));
  gtk::GObjectRef<GFileInfo> info(
      g_file_query_info(file.get(), G_FILE_ATTRIBUTE_STANDARD_CONTENT_TYPE, G_FILE_QUERY_INFO_NONE, nullptr, nullptr));
  const char* known = info ? g_file_info_get_content_type(info.get()) : nullptr;
  gtk::GlibText type(known ? g_strdup(known) : g_content_type_guess(path.c_str(), nullptr, 0, nullptr));
  return g_app_info_get_default_for_type(type.get(), FALSE);
}

// For a program whose command line takes a URL, GIO hands over a plain path
// whenever the URL maps onto one, which loses a query. The same program, told
// not to do that, receives the URL itself. Programs started over D-Bus
// receive URLs as they are.
GAppInfo* TakingUrlsAsTheyAre(GAppInfo* handler) {
  auto* desktop = G_IS_DESKTOP_APP_INFO(handler) ? G_DESKTOP_APP_INFO(handler) : nullptr;
  const char* entry = desktop ? g_desktop_app_info_get_filename(desktop) : nullptr;
  if (!entry || g_desktop_app_info_get_boolean(desktop, "DBusActivatable")) return G_APP_INFO(g_object_ref(handler));
  std::unique_ptr<GKeyFile, KeyFileFree> keys(g_key_file_new());
  if (!g_key_file_load_from_file(keys.get(), entry, G_KEY_FILE_NONE, nullptr)) return G_APP_INFO(g_object_ref(handler));
  g_key_file_set_boolean(keys.get(), G_KEY_FILE_DESKTOP_GROUP, "X-GIO-NoFuse", TRUE);
  GDesktopAppInfo* copy = g_desktop_app_info_new_from_keyfile(keys.get());
  return copy ? G_APP_INFO(copy) : G_APP_INFO(g_object_ref(handler));
}

// Waits until the launch request is delivered, so that a program started over
// D-Bus gets it before this program ends; the program itself is not waited for.
class Launch {
 public:
  Launch(GAppInfo* handler, std::string uri)
      : m_handler(handler), m_uri(std::move(uri)), m_loop(g_main_loop_new(nullptr, FALSE)) {}

  bool Run() {
    GList uris = {const_cast<char*>(m_uri.c_str()), nullptr, nullptr};
    g_app_info_launch_uris_async(m_handler.get(), &uris, nullptr, nullptr, OnLaunched, this);
    g_main_loop_run(m_loop.get());
    return m_launched;
  }

 private:
  static void OnLaunched(GObject* handler, GAsyncResult* result, gpointer self) {
    auto* launch = static_cast<Launch*>(self);
    GError* error = nullptr;
    launch->m_launched = g_app_info_launch_uris_finish(G_APP_INFO(handler), result, &error);
    gtk::GErrorPtr ignored(error);
    g_main_loop_quit(launch->m_loop.get());
  }

  gtk::GObjectRef<GAppInfo> m_handler;
  std::string m_uri;
  std::unique_ptr<GMainLoop, LoopUnref> m_loop;
  bool m_launched = false;
};

}  // namespace

Outcome OpenWithShell(const std::string& verb, const std::string& file) {
  if (verb != "open") return Outcome::Error;
  const std::string path = LocalPath(file);
  if (path.empty()) return Outcome::Error;
  gtk::GObjectRef<GAppInfo> handler(HandlerForFile(path));
  if (!handler) return Outcome::Error;
  return Launch(TakingUrlsAsTheyAre(handler.get()), file).Run() ? Outcome::Okay : Outcome::Error;
}

}  // namespace fw
