// Prints the start page's URL for each line "FOLDER VALUE" read, both in
// hexadecimal so that any byte reaches the function as it is.

#include <iostream>
#include <string>

#include "study_data/study_data.h"

namespace {

std::string FromHex(const std::string& hex) {
  std::string bytes;
  for (std::size_t at = 0; at + 1 < hex.size(); at += 2)
    bytes += static_cast<char>(std::stoi(hex.substr(at, 2), nullptr, 16));
  return bytes;
}

}  // namespace

int main() {
  std::string folder, value;
  while (std::cin >> folder >> value)
    std::cout << study_data::BuildStartPageUrl(FromHex(folder), FromHex(value.substr(1))) << '\n';
}
