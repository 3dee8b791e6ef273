#pragma once

// The Windows headers, for this backend alone. The framework's own names come
// first: the system headers define some of the same names (IDOK, IDCANCEL)
// as macros, with the same values, which would otherwise rewrite the
// framework's declarations.

// clang-format off
#include "framework/backend.h"

#include <windows.h>
#include <commctrl.h>
#include <cderr.h>
#include <commdlg.h>
#include <objbase.h>
#include <shellapi.h>
#include <shlwapi.h>
// clang-format on
