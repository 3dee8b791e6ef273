#pragma once

// A dialog described as data, in dialog units, from which every backend lays
// out its native window. Style bits keep their usual numeric values so that a
// backend for a system that knows them can pass them straight through.

#include <cstdint>
#include <vector>

// Ids of the standard buttons, which are also the results they end a dialog
// with. The Windows headers define the same macros, token for token, so
// either may be included first.
#define IDOK 1
#define IDCANCEL 2

namespace fw {

namespace style {
inline constexpr std::uint32_t Popup = 0x80000000;
inline constexpr std::uint32_t Child = 0x40000000;
inline constexpr std::uint32_t Visible = 0x10000000;
inline constexpr std::uint32_t Caption = 0x00C00000;
inline constexpr std::uint32_t Border = 0x00800000;
inline constexpr std::uint32_t SysMenu = 0x00080000;
inline constexpr std::uint32_t Group = 0x00020000;
inline constexpr std::uint32_t TabStop = 0x00010000;
inline constexpr std::uint32_t ModalFrame = 0x00000080;
inline constexpr std::uint32_t SetFont = 0x00000040;
inline constexpr std::uint32_t AutoHScroll = 0x00000080;  // edit fields only
inline constexpr std::uint32_t ExAppWindow = 0x00040000;  // extended style
}  // namespace style

enum class ControlKind { DefPushButton, PushButton, LeftText, Edit };

// Positions and sizes in dialog units: a quarter of the font's average
// character width across, an eighth of its height down.
struct DialogUnitsRect {
  int x, y, cx, cy;
};

inline constexpr int kNoControlId = -1;

struct ControlTemplate {
  ControlKind kind;
  int id;
  const char* text;
  DialogUnitsRect rect;
  std::uint32_t style;  // beyond child and visible
};

// Controls in template order, which is also the tab order.
struct DialogTemplate {
  int id;
  DialogUnitsRect rect;
  const char* caption;
  const char* fontName;
  int fontPoints;
  std::uint32_t style;
  std::uint32_t exStyle;
  std::vector<ControlTemplate> controls;
};

// A 16-colour image as XPM text, in the sizes a window icon needs.
struct IconResource {
  int id;                    // also the number of its icon resource on Windows
  const char* const* large;  // 32 by 32
  const char* const* small;  // 16 by 16
};

// A program's dialog templates and icons. The application object hands its
// table to the framework, which knows no program's resources of its own.
struct Resources {
  std::vector<DialogTemplate> dialogs;
  std::vector<IconResource> icons;

  const DialogTemplate* FindDialogTemplate(int id) const {
    for (const DialogTemplate& dialog : dialogs)
      if (dialog.id == id) return &dialog;
    return nullptr;
  }
  const IconResource* FindIcon(int id) const {
    for (const IconResource& icon : icons)
      if (icon.id == id) return &icon;
    return nullptr;
  }
};

}  // namespace fw
