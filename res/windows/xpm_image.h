#pragma once

// An XPM image as the resource tools read it: one colour per pixel, or none
// where the image is transparent. Only what the program's icons use: "c"
// colours given as #RRGGBB or None.

#include <cstdint>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace resources {

using Rgb = std::uint32_t;  // 0xRRGGBB

struct XpmImage {
  int width = 0;
  int height = 0;
  std::vector<std::optional<Rgb>> pixels;  // rows from the top, empty where transparent

  const std::optional<Rgb>& At(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

inline XpmImage ParseXpm(const char* const* xpm) {
  XpmImage image;
  int colours = 0;
  int charsPerPixel = 0;
  std::istringstream header(xpm[0]);
  if (!(header >> image.width >> image.height >> colours >> charsPerPixel) || charsPerPixel < 1)
    throw std::runtime_error(std::string("not an XPM header: ") + xpm[0]);

  std::vector<std::pair<std::string, std::optional<Rgb>>> palette;
  for (int i = 1; i <= colours; ++i) {
    const std::string line = xpm[i];
    const std::string key = line.substr(0, static_cast<std::size_t>(charsPerPixel));
    std::istringstream rest(line.substr(key.size()));
    std::string kind, value;
    if (!(rest >> kind >> value) || kind != "c") throw std::runtime_error("unsupported XPM colour: " + line);
    if (value == "None") {
      palette.emplace_back(key, std::nullopt);
    } else if (value.size() == 7 && value[0] == '#') {
      palette.emplace_back(key, static_cast<Rgb>(std::stoul(value.substr(1), nullptr, 16)));
    } else {
      throw std::runtime_error("unsupported XPM colour: " + line);
    }
  }

  for (int y = 0; y < image.height; ++y) {
    const std::string row = xpm[1 + colours + y];
    if (row.size() != static_cast<std::size_t>(image.width * charsPerPixel))
      throw std::runtime_error("XPM row of the wrong length: " + row);
    for (int x = 0; x < image.width; ++x) {
      const std::string key =
          row.substr(static_cast<std::size_t>(x * charsPerPixel), static_cast<std::size_t>(charsPerPixel));
      bool known = false;
      for (const auto& [name, colour] : palette) {
        if (name != key) continue;
        image.pixels.push_back(colour);
        known = true;
        break;
      }
      if (!known) throw std::runtime_error("XPM pixel of no colour: " + key);
    }
  }
  return image;
}

// The sixteen colours every display shows, in the order 4-bit images index them.
inline constexpr Rgb kSixteenColours[16] = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
    0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
};

}  // namespace resources
