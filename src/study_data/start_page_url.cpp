#include <cctype>
#include <cstring>
#include <filesystem>
#include <vector>

#include "study_data.h"

namespace study_data {
namespace {

namespace fs = std::filesystem;

// Characters a URI holds as they are in a path; a query or fragment may also hold "?".
bool InPath(unsigned char c) {
  return (c < 0x80 && std::isalnum(c)) || (c != '\0' && std::strchr("-._~!$&'()*+,;=:@/", c));
}
bool InQueryOrFragment(unsigned char c) { return InPath(c) || c == '?'; }
bool IsHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

void AppendEscape(std::string& out, unsigned char c) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out += '%';
  out += kHex[c >> 4];
  out += kHex[c & 0xF];
}

// A file path's bytes, each one a URI cannot hold escaped, "%" included.
std::string EscapePath(const std::string& path) {
  std::string out;
  for (const char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    if (InPath(byte)) {
      out += c;
    } else {
      AppendEscape(out, byte);
    }
  }
  return out;
}

// Part of a URL reference as written by hand: escapes already in it stay.
std::string EscapeReference(const std::string& part, bool (*allowed)(unsigned char)) {
  std::string out;
  for (std::size_t i = 0; i < part.size(); ++i) {
    const auto byte = static_cast<unsigned char>(part[i]);
    const bool escape = part[i] == '%' && i + 2 < part.size() && IsHex(part[i + 1]) && IsHex(part[i + 2]);
    if (escape || (byte != '%' && allowed(byte))) {
      out += part[i];
    } else {
      AppendEscape(out, byte);
    }
  }
  return out;
}

// The folder as an absolute path. ".." steps back from the physical folder
// reached so far, as the system does when it opens the path, not by
// cancelling names on paper: the two differ after a symbolic link.
fs::path AbsoluteFolder(const std::string& folder) {
  const fs::path given = fs::u8path(folder);
  const fs::path absolute = given.is_absolute() ? given : fs::current_path() / given;
  fs::path result = absolute.root_path();
  for (const fs::path& name : absolute.relative_path()) {
    if (name.empty() || name == ".") continue;
    if (name == "..") {
      std::error_code unresolved;
      const fs::path physical = fs::canonical(result, unresolved);
      result = (unresolved ? result : physical).parent_path();
    } else {
      result /= name;
    }
  }
  return result;
}

// "." and ".." names of a URL path resolved as a browser resolves them.
std::string RemoveDotSegments(const std::string& path) {
  std::vector<std::string> kept;
  bool endsInFolder = false;
  for (std::size_t start = 1;;) {
    const std::size_t end = path.find('/', start);
    const std::string name = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
    const bool last = end == std::string::npos;
    if (name == "." || name == "..") {
      if (name == ".." && !kept.empty()) kept.pop_back();
      endsInFolder = last;
    } else {
      kept.push_back(name);
    }
    if (last) break;
    start = end + 1;
  }
  std::string out;
  for (const std::string& name : kept) out += '/' + name;
  if (endsInFolder || out.empty()) out += '/';
  return out;
}

}  // namespace

std::string BuildStartPageUrl(const std::string& programFolder, const std::string& value) {
  const std::size_t fragmentAt = value.find('#');
  const std::size_t queryAt = value.substr(0, fragmentAt).find('?');
  std::string pagePath = value.substr(0, std::min(queryAt, fragmentAt));
  for (char& c : pagePath)
    if (c == '\\') c = '/';

  std::string folder = AbsoluteFolder(programFolder).generic_u8string();
  if (folder.empty() || folder.front() != '/') folder.insert(0, "/");  // after a drive letter's root
  if (folder.back() != '/') folder += '/';

  std::string url = "file://" + RemoveDotSegments(EscapePath(folder) + "ZVData/" + EscapeReference(pagePath, InPath));
  if (queryAt != std::string::npos) {
    const std::size_t queryLength = fragmentAt == std::string::npos ? std::string::npos : fragmentAt - queryAt - 1;
    url += '?' + EscapeReference(value.substr(queryAt + 1, queryLength), InQueryOrFragment);
  }
  if (fragmentAt != std::string::npos) url += '#' + EscapeReference(value.substr(fragmentAt + 1), InQueryOrFragment);
  return url;
}

}  // namespace study_data
