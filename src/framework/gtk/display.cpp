#include "framework/backend.h"
#include "gtk_handles.h"

namespace fw {
namespace gtk {

bool HaveDisplay() {
  // Started lazily so that a run which shows nothing needs no display at all.
  static const bool started = gtk_init_check(nullptr, nullptr);
  return started;
}

}  // namespace gtk

// GTK draws its own controls; there is no separate look to switch on.
void EnableControlLook() {}

}  // namespace fw
