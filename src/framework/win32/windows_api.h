#pragma once

// The Windows headers, for this backend alone. The framework's own names come
// first: the system headers define some of the same names (IDOK, IDCANCEL)
// as macros, with the same values.

#include "framework/backend.h"

#include <windows.h>
