#include "gtk_handles.h"

namespace fw::gtk {

bool HaveDisplay() {
  // Started lazily so that a run which shows nothing needs no display at all.
  static const bool started = gtk_init_check(nullptr, nullptr);
  return started;
}

}  // namespace fw::gtk
