#include "gtk_handles.h"

namespace fw::gtk {

bool HaveDisplay() {
  // Started lazily so that a run which shows nothing needs no display at all.
  // Only the backends the launcher is tested on: others a GTK may be built
  // with (Debian 11's tries broadway) would speak on standard error of their
  // own failure before the launcher writes its message there.
  static const bool started = [] {
    gdk_set_allowed_backends("wayland,x11");
    return gtk_init_check(nullptr, nullptr);
  }();
  return started;
}

}  // namespace fw::gtk
