#pragma once

// The Windows headers, for this backend alone.

#include <windows.h>
// The headers below need the types windows.h declares.
#include <cderr.h>
#include <commctrl.h>
#include <commdlg.h>
#include <objbase.h>
#include <shellapi.h>
#include <shlwapi.h>

