#pragma once

// The launcher's dialog templates and icon, which its application object
// hands to the framework.

#include "framework/dialog_template.h"

const fw::Resources& LauncherResources();
