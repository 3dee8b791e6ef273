#pragma once

// Owning guards for the GLib and GTK objects this backend makes.

#include <gtk/gtk.h>

#include <memory>

namespace fw::gtk {

struct GObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T>
using GObjectRef = std::unique_ptr<T, GObjectUnref>;

struct GFree {
  void operator()(gpointer memory) const { g_free(memory); }
};
using GlibText = std::unique_ptr<gchar, GFree>;

struct GErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};
using GErrorPtr = std::unique_ptr<GError, GErrorFree>;

// A toplevel window is owned by GTK until it is destroyed.
struct WidgetDestroy {
  void operator()(GtkWidget* widget) const { gtk_widget_destroy(widget); }
};
using ToplevelWindow = std::unique_ptr<GtkWidget, WidgetDestroy>;

// Starts GTK the first time a window must show. False when there is no
// display to show it on.
bool HaveDisplay();

}  // namespace fw::gtk
