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
  gtk::GlibText absolute(g_canonicalize_filename(url.c_str() + kFileScheme.size(), nullptr));
  gtk::GlibText uri(g_filename_to_uri(absolute.get(), nullptr, nullptr));
  return uri ? uri.get() : url;
}

// The launch is asynchronous so that the request reaches a handler that is
// started over D-Bus before the program ends; the opened program itself is
// not waited for.
class Launch {
 public:
  explicit Launch(std::string uri) : m_uri(std::move(uri)), m_loop(g_main_loop_new(nullptr, FALSE)) {}

  void Run() {
    g_app_info_launch_default_for_uri_async(m_uri.c_str(), nullptr, nullptr, OnDefaultLaunched, this);
    g_main_loop_run(m_loop.get());
  }

 private:
  struct LoopUnref {
    void operator()(GMainLoop* loop) const { g_main_loop_unref(loop); }
  };

  static void OnDefaultLaunched(GObject*, GAsyncResult* result, gpointer self) {
    auto* launch = static_cast<Launch*>(self);
    GError* error = nullptr;
    if (g_app_info_launch_default_for_uri_finish(result, &error) || !launch->LaunchHandlerForName()) launch->Done();
    gtk::GErrorPtr ignored(error);
  }

  static void OnHandlerLaunched(GObject* handler, GAsyncResult* result, gpointer self) {
    g_app_info_launch_uris_finish(G_APP_INFO(handler), result, nullptr);
    static_cast<Launch*>(self)->Done();
  }

  // The desktop looks a file's handler up from the file itself, so a page that
  // does not exist would reach nobody; its name still says which program shows it.
  bool LaunchHandlerForName() {
    gtk::GlibText path(g_filename_from_uri(m_uri.c_str(), nullptr, nullptr));
    if (!path) return false;
    gtk::GlibText type(g_content_type_guess(path.get(), nullptr, 0, nullptr));
    m_handler.reset(g_app_info_get_default_for_type(type.get(), FALSE));
    if (!m_handler) return false;
    GList uris = {const_cast<char*>(m_uri.c_str()), nullptr, nullptr};
    g_app_info_launch_uris_async(m_handler.get(), &uris, nullptr, nullptr, OnHandlerLaunched, this);
    return true;
  }

  void Done() { g_main_loop_quit(m_loop.get()); }

  std::string m_uri;
  std::unique_ptr<GMainLoop, LoopUnref> m_loop;
  gtk::GObjectRef<GAppInfo> m_handler;
};

}  // namespace

// Whether the page then shows is the desktop's business: nothing is reported.
void OpenWithShell(const std::string& verb, const std::string& file) {
  if (verb != "open") return;
  Launch(DesktopUri(file)).Run();
}

}  // namespace fw
