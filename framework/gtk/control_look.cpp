#include "framework/backend.h"

namespace fw {

// GTK draws its own controls; there is no separate look to switch on.
void EnableControlLook() {}

}  // namespace fw
