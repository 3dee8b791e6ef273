// Writes the program's dialog templates and icons as Windows resource script
// and icon files, from the same table and XPM images the other platforms
// use, so that the two cannot drift apart. Runs on the build machine.
//
// Usage: resource_writer OUTPUT_FOLDER
//   writes OUTPUT_FOLDER/table_resources.rc and one .ico per icon beside it.

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "framework/dialog_template.h"
#include "resources.h"
#include "xpm_image.h"

namespace {

using resources::Rgb;
using resources::XpmImage;

// The system's window class and the class style bits for each kind of control.
struct NativeControl {
  const char* windowClass;
  std::uint32_t classStyle;
};

NativeControl NativeControlFor(fw::ControlKind kind) {
  switch (kind) {
    case fw::ControlKind::DefPushButton:
      return {"Button", 0x0001};  // BS_DEFPUSHBUTTON
    case fw::ControlKind::PushButton:
      return {"Button", 0x0000};  // BS_PUSHBUTTON
    case fw::ControlKind::LeftText:
      return {"Static", 0x0000};  // SS_LEFT
    case fw::ControlKind::Edit:
      return {"Edit", 0x0000};  // ES_LEFT
  }
  throw std::runtime_error("a control of no known kind");
}

std::string Quoted(const std::string& text) {
  std::string quoted = "\"";
  for (const char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + '"';
}

std::string Hex(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", value);
  return text;
}

void WriteDialog(std::ostream& rc, const fw::DialogTemplate& dialog) {
  const fw::DialogUnitsRect& r = dialog.rect;
  rc << dialog.id << " DIALOGEX " << r.x << ", " << r.y << ", " << r.cx << ", " << r.cy << "\n"
     << "STYLE " << Hex(dialog.style) << "\n"
     << "EXSTYLE " << Hex(dialog.exStyle) << "\n"
     << "CAPTION " << Quoted(dialog.caption) << "\n"
     << "FONT " << dialog.fontPoints << ", " << Quoted(dialog.fontName) << ", 0, 0, 0x1\n"  // DEFAULT_CHARSET
     << "BEGIN\n";
  for (const fw::ControlTemplate& control : dialog.controls) {
    const NativeControl native = NativeControlFor(control.kind);
    const std::uint32_t style = native.classStyle | fw::style::Child | fw::style::Visible | control.style;
    const fw::DialogUnitsRect& c = control.rect;
    rc << "  CONTROL " << Quoted(control.text) << ", " << control.id << ", " << Quoted(native.windowClass) << ", "
       << Hex(style) << ", " << c.x << ", " << c.y << ", " << c.cx << ", " << c.cy << "\n";
  }
  rc << "END\n\n";
}

void Put16(std::string& out, std::uint32_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}
void Put32(std::string& out, std::uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

std::uint8_t SixteenColourIndex(Rgb colour) {
  for (std::uint8_t i = 0; i < 16; ++i)
    if (resources::kSixteenColours[i] == colour) return i;
  char text[8];
  std::snprintf(text, sizeof text, "%06X", colour);
  throw std::runtime_error(std::string("the icon uses #") + text + ", which is none of the sixteen colours");
}

// One 4-bit image as an icon file holds it: header, palette, colour rows
// and mask rows, both from the bottom up and padded to four bytes.
std::string IconImage(const XpmImage& image) {
  const auto width = static_cast<std::uint32_t>(image.width);
  const auto height = static_cast<std::uint32_t>(image.height);
  const std::uint32_t colourRow = (width * 4 + 31) / 32 * 4;
  const std::uint32_t maskRow = (width + 31) / 32 * 4;

  std::string bytes;
  Put32(bytes, 40);  // BITMAPINFOHEADER
  Put32(bytes, width);
  Put32(bytes, height * 2);  // colour and mask
  Put16(bytes, 1);
  Put16(bytes, 4);
  Put32(bytes, 0);  // BI_RGB
  Put32(bytes, (colourRow + maskRow) * height);
  for (int i = 0; i < 4; ++i) Put32(bytes, 0);
  for (const Rgb colour : resources::kSixteenColours) Put32(bytes, colour);  // blue, green, red, zero

  std::string colours, mask;
  for (int y = image.height - 1; y >= 0; --y) {
    std::string colourBits(colourRow, '\0'), maskBits(maskRow, '\0');
    for (int x = 0; x < image.width; ++x) {
      const auto& pixel = image.At(x, y);
      const auto at = static_cast<std::size_t>(x);
      // A transparent pixel is black in the colour image, so that it leaves the screen as it is.
      const std::uint8_t index = pixel ? SixteenColourIndex(*pixel) : 0;
      colourBits[at / 2] = static_cast<char>(colourBits[at / 2] | (x % 2 ? index : index << 4));
      if (!pixel) maskBits[at / 8] = static_cast<char>(maskBits[at / 8] | (0x80 >> (x % 8)));
    }
    colours += colourBits;
    mask += maskBits;
  }
  return bytes + colours + mask;
}

std::string IconFile(const fw::IconResource& icon) {
  const XpmImage images[] = {resources::ParseXpm(icon.large), resources::ParseXpm(icon.small)};
  std::string header, data;
  Put16(header, 0);
  Put16(header, 1);  // an icon
  Put16(header, 2);
  std::uint32_t offset = 6 + 2 * 16;
  for (const XpmImage& image : images) {
    const std::string bytes = IconImage(image);
    header += static_cast<char>(image.width);
    header += static_cast<char>(image.height);
    header += static_cast<char>(16);  // colours
    header += '\0';
    Put16(header, 1);  // planes
    Put16(header, 4);  // bits per pixel
    Put32(header, static_cast<std::uint32_t>(bytes.size()));
    Put32(header, offset);
    offset += static_cast<std::uint32_t>(bytes.size());
    data += bytes;
  }
  return header + data;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: resource_writer OUTPUT_FOLDER\n";
    return 2;
  }
  const std::string folder = argv[1];
  try {
    std::ofstream rc(folder + "/table_resources.rc", std::ios::binary);
    rc << "// Generated from res/resources.cpp and res/app_icon.xpm by res/windows/resource_writer.cpp.\n\n";
    for (const fw::DialogTemplate& dialog : LauncherResources().dialogs) WriteDialog(rc, dialog);
    for (const fw::IconResource& icon : LauncherResources().icons) {
      const std::string file = folder + "/icon_" + std::to_string(icon.id) + ".ico";
      std::ofstream(file, std::ios::binary) << IconFile(icon);
      rc << icon.id << " ICON " << Quoted(file) << "\n";
    }
    if (!rc.flush()) throw std::runtime_error("could not write into " + folder);
  } catch (const std::exception& failure) {
    std::cerr << "resource_writer: " << failure.what() << "\n";
    return 1;
  }
  return 0;
}
