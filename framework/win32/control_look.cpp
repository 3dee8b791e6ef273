#include "framework/backend.h"
#include "windows_api.h"

namespace fw {

// The program's manifest asks for the current common controls; loading them
// gives the dialog's buttons and field the system's present look.
void EnableControlLook() {
  INITCOMMONCONTROLSEX controls{};
  controls.dwSize = sizeof controls;
  controls.dwICC = ICC_STANDARD_CLASSES;
  InitCommonControlsEx(&controls);
}

}  // namespace fw
