#pragma once

// The program's UTF-8 text and the system's UTF-16, converted at the boundary.

#include <string>

namespace fw::win32 {

std::wstring Wide(const std::string& text);
std::string Utf8(const std::wstring& text);
std::string Utf8(const wchar_t* text);

}  // namespace fw::win32
