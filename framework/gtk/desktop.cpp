#include <gdk/gdk.h>
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>

#include "framework/backend.h"
#include "gtk_handles.h"

namespace fw {
namespace {

// The longest the launcher waits on the session bus: once to learn whether a
// bus answers, once more to hand the page on.
constexpr gint64 kBusWait = 3 * G_USEC_PER_SEC;

constexpr char kBusAddressVariable[] = "DBUS_SESSION_BUS_ADDRESS";

// Runs the default main context until done is set or the deadline (monotonic
// time) passes. Says whether done was set.
bool WaitUntil(const bool& done, gint64 deadline) {
  bool expired = false;
  const gint64 left = deadline - g_get_monotonic_time();
  const guint timer = g_timeout_add(
      static_cast<guint>(left > 0 ? left / 1000 : 0),
      [](gpointer flag) -> gboolean {
        *static_cast<bool*>(flag) = true;
        return G_SOURCE_REMOVE;
      },
      &expired);
  while (!done && !expired) g_main_context_iteration(nullptr, TRUE);
  if (!expired) g_source_remove(timer);
  return done;
}

// The result of an asynchronous call, shared with its callback, which may
// still come after the launcher stopped waiting for it.
struct Pending {
  bool done = false;
  bool succeeded = false;
  gtk::GObjectRef<GObject> value;
};
using PendingRef = std::shared_ptr<Pending>;

template <typename Finish>
void Complete(gpointer data, Finish finish) {
  std::unique_ptr<PendingRef> pending(static_cast<PendingRef*>(data));
  GError* error = nullptr;
  finish(**pending, &error);
  gtk::GErrorPtr ignored(error);
  (*pending)->done = true;
}

enum class Bus { Answers, Absent, Silent };

// Whether a session bus answers, asked over a connection of its own so that
// a bus that never answers holds up nothing else.
Bus ProbeSessionBus() {
  GError* error = nullptr;
  gtk::GlibText address(g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error));
  gtk::GErrorPtr ignored(error);
  if (!address) return Bus::Absent;
  auto pending = std::make_shared<Pending>();
  gtk::GObjectRef<GCancellable> cancel(g_cancellable_new());
  g_dbus_connection_new_for_address(
      address.get(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, cancel.get(),
      [](GObject*, GAsyncResult* result, gpointer data) {
        Complete(data, [result](Pending& call, GError** failure) {
          gtk::GObjectRef<GDBusConnection> bus(g_dbus_connection_new_for_address_finish(result, failure));
          if (bus) g_dbus_connection_close(bus.get(), nullptr, nullptr, nullptr);
          call.succeeded = bus != nullptr;
        });
      },
      new PendingRef(pending));
  if (!WaitUntil(pending->done, g_get_monotonic_time() + kBusWait)) {
    g_cancellable_cancel(cancel.get());
    return Bus::Silent;
  }
  return pending->succeeded ? Bus::Answers : Bus::Absent;
}

// While a display is open, programs are started with its launch context, as
// GTK starts them, so that the desktop can hand the focus on to the page's
// window (a startup notification, or an activation token on Wayland). Without
// one they are started as `gio open` starts them, without a context. GLib
// looks for the session bus before it starts any program, and would wait on a
// silent one for good: it is told there is none, while the program started
// gets the bus it would have had.
class LaunchContext {
 public:
  explicit LaunchContext(Bus bus) : m_context(ContextFor(bus)) {
    if (bus != Bus::Silent) return;
    const char* address = g_getenv(kBusAddressVariable);
    if (address) g_app_launch_context_setenv(m_context.get(), kBusAddressVariable, address);
    if (!address) g_app_launch_context_unsetenv(m_context.get(), kBusAddressVariable);
    g_setenv(kBusAddressVariable, "disabled:", TRUE);
  }

  GAppLaunchContext* get() const { return m_context.get(); }

 private:
  // The default display is open only once a window was asked for.
  static GAppLaunchContext* ContextFor(Bus bus) {
    if (GdkDisplay* display = gdk_display_get_default())
      return G_APP_LAUNCH_CONTEXT(gdk_display_get_app_launch_context(display));
    return bus == Bus::Silent ? g_app_launch_context_new() : nullptr;
  }

  gtk::GObjectRef<GAppLaunchContext> m_context;
};

// The desktop's program for a file URL, chosen as GIO chooses it: the one for
// the URL's scheme first, then the one for the file's content type. A page
// that does not exist is still given to the program its name implies.
GAppInfo* ProgramForFile(const std::string& path) {
  if (GAppInfo* program = g_app_info_get_default_for_uri_scheme("file")) return program;
  gtk::GObjectRef<GFile> file(g_file_new_for_path(path.c_str()));
  gtk::GObjectRef<GFileInfo> info(
      g_file_query_info(file.get(), G_FILE_ATTRIBUTE_STANDARD_CONTENT_TYPE, G_FILE_QUERY_INFO_NONE, nullptr, nullptr));
  const char* known = info ? g_file_info_get_content_type(info.get()) : nullptr;
  gtk::GlibText type(known ? g_strdup(known) : g_content_type_guess(path.c_str(), nullptr, 0, nullptr));
  return g_app_info_get_default_for_type(type.get(), FALSE);
}

// GLib starts an entry over the bus, when there is one, only if it is marked
// DBusActivatable and its file is named after a bus name; otherwise, and
// without a bus, it runs the entry's Exec line.
bool StartedOverBus(GAppInfo* program, Bus bus) {
  auto* entry = G_IS_DESKTOP_APP_INFO(program) ? G_DESKTOP_APP_INFO(program) : nullptr;
  const char* file = entry ? g_desktop_app_info_get_filename(entry) : nullptr;
  if (bus != Bus::Answers || !file || !g_desktop_app_info_get_boolean(entry, "DBusActivatable")) return false;
  gtk::GlibText name(g_path_get_basename(file));
  char* suffix = g_strrstr(name.get(), ".desktop");
  if (!suffix || std::strcmp(suffix, ".desktop") != 0) return false;
  *suffix = '\0';
  return g_dbus_is_name(name.get()) && name.get()[0] != ':';
}

// Whether the Exec line takes URLs (%u, %U); with file names (%f, %F) or no
// field code at all, GLib hands over a path, which has no query or fragment.
bool CommandLineTakesUrls(GAppInfo* program) {
  const char* line = g_app_info_get_commandline(program);
  for (const char* code = line ? std::strchr(line, '%') : nullptr; code && code[1]; code = std::strchr(code + 2, '%')) {
    if (code[1] == 'u' || code[1] == 'U') return true;
  }
  return false;
}

// For %u, GLib hands over the local path a file URL maps to, unless the entry
// says X-GIO-NoFuse or the URL has a fragment, so a query alone would become
// part of a file name. To start the entry as it is (its %k, its
// GIO_LAUNCHED_DESKTOP_FILE, its working folder), GLib's file lookup is told,
// for this one URL and while the launch lasts, that it maps to no local path:
// GLib then hands over the URL itself.
class UrlWithoutLocalPath {
 public:
  explicit UrlWithoutLocalPath(std::string url)
      : m_url(std::move(url)),
        m_registered(g_vfs_register_uri_scheme(g_vfs_get_default(), "file", Lookup, this, nullptr, NoParseName, nullptr,
                                               nullptr)) {}
  ~UrlWithoutLocalPath() {
    if (m_registered) g_vfs_unregister_uri_scheme(g_vfs_get_default(), "file");
  }
  UrlWithoutLocalPath(const UrlWithoutLocalPath&) = delete;
  UrlWithoutLocalPath& operator=(const UrlWithoutLocalPath&) = delete;

  bool Registered() const { return m_registered; }

 private:
  // Any other file URL is left to GLib. The file of an empty URI has no path.
  static GFile* Lookup(GVfs*, const char* uri, gpointer self) {
    return static_cast<UrlWithoutLocalPath*>(self)->m_url == uri ? g_file_new_for_uri("") : nullptr;
  }
  static GFile* NoParseName(GVfs*, const char*, gpointer) { return nullptr; }

  std::string m_url;
  bool m_registered;
};

// The connection GLib itself uses for the session bus, if it is made in time.
GDBusConnection* SharedSessionBus(gint64 deadline) {
  auto pending = std::make_shared<Pending>();
  g_bus_get(
      G_BUS_TYPE_SESSION, nullptr,
      [](GObject*, GAsyncResult* result, gpointer data) {
        Complete(data, [result](Pending& call, GError** failure) {
          call.value.reset(G_OBJECT(g_bus_get_finish(result, failure)));
        });
      },
      new PendingRef(pending));
  return WaitUntil(pending->done, deadline) ? G_DBUS_CONNECTION(pending->value.release()) : nullptr;
}

// Notes when a request to a program started over the bus goes out. The note
// is shared with the bus's own thread, which may still look at it after the
// watch has ended.
class RequestWatch {
 public:
  explicit RequestWatch(GDBusConnection* bus)
      : m_bus(bus),
        m_sent(std::make_shared<std::atomic<bool>>(false)),
        m_filter(g_dbus_connection_add_filter(m_bus.get(), OnMessage, new SentRef(m_sent), ForgetSent)) {}
  ~RequestWatch() { g_dbus_connection_remove_filter(m_bus.get(), m_filter); }
  RequestWatch(const RequestWatch&) = delete;
  RequestWatch& operator=(const RequestWatch&) = delete;

  bool Sent() const { return m_sent->load(); }

 private:
  using SentRef = std::shared_ptr<std::atomic<bool>>;

  static GDBusMessage* OnMessage(GDBusConnection*, GDBusMessage* message, gboolean incoming, gpointer sent) {
    if (!incoming && g_strcmp0(g_dbus_message_get_interface(message), "org.freedesktop.Application") == 0)
      (*static_cast<SentRef*>(sent))->store(true);
    return message;
  }
  static void ForgetSent(gpointer sent) { delete static_cast<SentRef*>(sent); }

  gtk::GObjectRef<GDBusConnection> m_bus;
  SentRef m_sent;
  guint m_filter;
};

// Starts the program as g_app_info_launch_uris does, but with standard
// streams of its own: a caller that reads the launcher's output to its end
// (`msg=$(study-launcher pilot.txt 2>&1)`) gets it when the launcher ends,
// not when the browser does, and without the browser's messages.
bool SpawnApart(GAppInfo* program, GList* uris, GAppLaunchContext* context, GError** error) {
  if (!G_IS_DESKTOP_APP_INFO(program)) return g_app_info_launch_uris(program, uris, context, error);
  const int nothing = open("/dev/null", O_RDWR | O_CLOEXEC);
  if (nothing < 0) {
    g_set_error_literal(error, G_IO_ERROR, g_io_error_from_errno(errno), "/dev/null cannot be opened");
    return false;
  }
  const bool started = g_desktop_app_info_launch_uris_as_manager_with_fds(
      G_DESKTOP_APP_INFO(program), uris, context, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr, nullptr, nothing,
      nothing, nothing, error);
  close(nothing);
  return started;
}

// Hands the URL to the program and waits until GLib has started it or, for a
// program started over the bus, has its answer, so that the request goes out
// before this program ends. A program that got the request but does not
// answer in time counts as handed on.
Outcome Launch(GAppInfo* program, const std::string& url, GAppLaunchContext* context, bool overBus) {
  GList uris = {const_cast<char*>(url.c_str()), nullptr, nullptr};
  // A program GLib only spawns is started with the call that returns once it
  // has: GLib 2.66's asynchronous one (Debian 11) never reports back when
  // there is no session bus.
  if (!overBus) {
    GError* error = nullptr;
    const bool started = SpawnApart(program, &uris, context, &error);
    gtk::GErrorPtr ignored(error);
    return started ? Outcome::Okay : Outcome::Error;
  }
  const gint64 deadline = g_get_monotonic_time() + kBusWait;
  GDBusConnection* bus = SharedSessionBus(deadline);
  if (!bus) return Outcome::Error;
  const RequestWatch watch(bus);
  auto pending = std::make_shared<Pending>();
  g_app_info_launch_uris_async(
      program, &uris, context, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        Complete(data, [source, result](Pending& call, GError** failure) {
          call.succeeded = g_app_info_launch_uris_finish(G_APP_INFO(source), result, failure);
        });
      },
      new PendingRef(pending));
  const bool answered = WaitUntil(pending->done, deadline);
  const bool handedOn = answered ? pending->succeeded : watch.Sent();
  return handedOn ? Outcome::Okay : Outcome::Error;
}

// A desktop entry; handed a URL whole, GLib is kept from turning it into a file name.
class DesktopEntry final : public DesktopProgram {
 public:
  DesktopEntry(GAppInfo* program, Bus bus) : m_program(program), m_bus(bus) {}

  bool TakesUrlsWhole() const override {
    return StartedOverBus(m_program.get(), m_bus) || CommandLineTakesUrls(m_program.get());
  }

  Outcome Start(const std::string& url) override {
    const bool overBus = StartedOverBus(m_program.get(), m_bus);
    const LaunchContext context(m_bus);
    if (overBus) return Launch(m_program.get(), url, context.get(), true);
    const UrlWithoutLocalPath whole(url);
    if (!whole.Registered()) return Outcome::Error;
    return Launch(m_program.get(), url, context.get(), false);
  }

 private:
  gtk::GObjectRef<GAppInfo> m_program;
  Bus m_bus;
};

std::unique_ptr<DesktopProgram> EntryOrNull(GAppInfo* program, Bus bus) {
  if (!program) return nullptr;
  return std::make_unique<DesktopEntry>(program, bus);
}

// The desktop as GIO presents it; whether a session bus answers is asked once.
class GioDesktop final : public Desktop {
 public:
  GioDesktop() : m_bus(ProbeSessionBus()) {}

  // As `gio open` hands a page over: to the program for the page, the URL
  // as GLib passes it on to the entry.
  Outcome OpenPlain(const PageToOpen& page) override {
    gtk::GObjectRef<GAppInfo> program(ProgramForFile(page.localPath));
    if (!program) return Outcome::Error;
    const bool overBus = StartedOverBus(program.get(), m_bus);
    const LaunchContext context(m_bus);
    return Launch(program.get(), page.url, context.get(), overBus);
  }

  std::unique_ptr<DesktopProgram> ProgramForPage(const PageToOpen& page) override {
    return EntryOrNull(ProgramForFile(page.localPath), m_bus);
  }

  std::unique_ptr<DesktopProgram> ProgramForScheme(const std::string& scheme) override {
    return EntryOrNull(g_app_info_get_default_for_uri_scheme(scheme.c_str()), m_bus);
  }

 private:
  Bus m_bus;
};

}  // namespace

std::unique_ptr<Desktop> DesktopFor(const std::string& verb) {
  if (verb != "open") return nullptr;
  return std::make_unique<GioDesktop>();
}

}  // namespace fw
