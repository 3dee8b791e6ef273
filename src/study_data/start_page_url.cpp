#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>
#include <vector>

#include "study_data.h"
#include "system.h"
#include "text/unicode.h"

namespace study_data {
namespace {

// The URL Standard's percent-encode sets for a file URL, each on top of the
// control characters and everything past "~". A browser leaves "%" as it is.
constexpr const char* kPathSet = " \"#<>?`{}";
constexpr const char* kQuerySet = " \"#<>'";
constexpr const char* kFragmentSet = " \"<>`";
// A folder's names are names, not URL text: "%" and "\" in them are letters.
constexpr const char* kFolderNameSet = " \"#<>?`{}%\\";

void AppendEncoded(std::string& out, const std::string& text, const char* set) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte > 0x7E || std::strchr(set, c)) {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    } else {
      out += c;
    }
  }
}

std::string Encoded(const std::string& text, const char* set) {
  std::string out;
  AppendEncoded(out, text, set);
  return out;
}

std::string Lowercase(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool IsSingleDot(const std::string& name) { return name == "." || Lowercase(name) == "%2e"; }
bool IsDoubleDot(const std::string& name) {
  const std::string lower = Lowercase(name);
  return lower == ".." || lower == ".%2e" || lower == "%2e." || lower == "%2e%2e";
}
bool IsDriveLetter(const std::string& name) {
  return name.size() == 2 && std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':';
}

// A browser takes a link without the blanks and control characters around it,
// and without any tab or line break inside it.
std::string AsALink(const std::string& value) {
  const auto blank = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
  std::size_t begin = 0, end = value.size();
  while (begin < end && blank(value[begin])) ++begin;
  while (end > begin && blank(value[end - 1])) --end;
  std::string link;
  for (std::size_t i = begin; i < end; ++i)
    if (!std::strchr("\t\n\r", value[i])) link += value[i];
  return link;
}

// The names of a URL's path, each added as a browser adds it.
class UrlPath {
 public:
  void AddName(const std::string& name) { m_names.push_back(name); }

  // name is the text between two separators of a link (or after the last).
  void AddLinkName(const std::string& name, bool last) {
    if (IsDoubleDot(name)) {
      // A drive letter is the top of a file URL's path.
      if (!m_names.empty() && !(m_names.size() == 1 && IsDriveLetter(m_names[0]))) m_names.pop_back();
      if (last) m_names.emplace_back();
    } else if (IsSingleDot(name)) {
      if (last) m_names.emplace_back();
    } else {
      m_names.push_back(Encoded(name, kPathSet));
    }
  }

  std::string Text() const {
    std::string text;
    for (const std::string& name : m_names) text += '/' + name;
    return text;
  }

  const std::vector<std::string>& Names() const { return m_names; }

 private:
  std::vector<std::string> m_names;
};

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The byte an escape at text[at] stands for, or -1 when there is none there.
int EscapedByte(const std::string& text, std::size_t at) {
  if (at + 2 >= text.size() || text[at] != '%' || HexValue(text[at + 1]) < 0 || HexValue(text[at + 2]) < 0) return -1;
  return HexValue(text[at + 1]) * 16 + HexValue(text[at + 2]);
}

std::string Unescaped(const std::string& name) {
  std::string bytes;
  for (std::size_t at = 0; at < name.size();) {
    const int byte = EscapedByte(name, at);
    bytes += byte < 0 ? name[at] : static_cast<char>(byte);
    at += byte < 0 ? 1 : 3;
  }
  return bytes;
}

// The file a URL's path names, as a file URL's reader finds it.
std::string LocalPath(const std::vector<std::string>& names) {
  std::string path;
  for (const std::string& name : names) {
    const std::string file = Unescaped(name);
    if (file.find('\0') != std::string::npos || file.find_first_of(system::kPathSeparators) != std::string::npos)
      return {};
    path += '/' + file;
  }
  return path;
}

std::string FileType(const std::vector<std::string>& names) {
  const std::string file = names.empty() ? std::string() : Unescaped(names.back());
  const std::size_t dot = file.rfind('.');
  return dot == std::string::npos ? std::string() : file.substr(dot);
}

}  // namespace

std::string UrlToIri(const std::string& url) {
  std::string iri;
  for (std::size_t at = 0; at < url.size();) {
    std::string bytes;
    std::size_t end = at;
    for (int byte; (byte = EscapedByte(url, end)) >= 0x80; end += 3) bytes += static_cast<char>(byte);
    if (!bytes.empty() && unicode::IsValidUtf8(bytes)) {
      iri += bytes;
      at = end;
    } else {
      iri += url[at++];
    }
  }
  return iri;
}

std::string BuildStartPageUrl(const std::string& programFolder, const std::string& value) {
  return BuildStartPage(programFolder, value).url;
}

namespace {

// The data folder as a file URL's host and path: the program's folder made
// absolute the way the system finds it, "//server/share/folder/" on a network
// share and "/folder/" elsewhere, each name escaped as a name.
struct DataFolderUrl {
  std::string host;
  UrlPath path;
};

DataFolderUrl DataFolderOf(const std::string& programFolder) {
  const std::string folder = system::AbsoluteFolder(programFolder);
  const bool onShare = folder.rfind("//", 0) == 0;
  const std::size_t pathAt = onShare ? folder.find('/', 2) : 0;
  DataFolderUrl url;
  url.host = onShare ? Lowercase(folder.substr(2, pathAt - 2)) : "";
  if (url.host == "localhost") url.host.clear();
  for (std::size_t at = pathAt + 1; at < folder.size();) {
    const std::size_t end = folder.find('/', at);
    if (end > at) url.path.AddName(Encoded(folder.substr(at, end - at), kFolderNameSet));
    at = end + 1;
  }
  url.path.AddName(kDataFolderName);
  return url;
}

// A start page's link as a browser splits it: its path, then a query after
// the first "?" and a fragment after the first "#", each only where written.
struct LinkParts {
  std::string path;
  std::optional<std::string> query;
  std::optional<std::string> fragment;
};

LinkParts SplitLink(const std::string& value) {
  const std::string link = AsALink(value);
  const std::size_t fragmentAt = link.find('#');
  const std::size_t queryAt = link.substr(0, fragmentAt).find('?');
  LinkParts parts;
  parts.path = link.substr(0, std::min(queryAt, fragmentAt));
  if (queryAt != std::string::npos)
    parts.query = link.substr(queryAt + 1, fragmentAt == std::string::npos ? fragmentAt : fragmentAt - queryAt - 1);
  if (fragmentAt != std::string::npos) parts.fragment = link.substr(fragmentAt + 1);
  return parts;
}

// Each name of the link's path after the folder's, a backslash separating
// names as a slash does.
void AddLinkPath(UrlPath& path, const std::string& linkPath) {
  for (std::size_t at = 0;;) {
    const std::size_t end = linkPath.find_first_of("/\\", at);
    const bool last = end == std::string::npos;
    path.AddLinkName(linkPath.substr(at, last ? std::string::npos : end - at), last);
    if (last) return;
    at = end + 1;
  }
}

}  // namespace

PageToOpen BuildStartPage(const std::string& programFolder, const std::string& value) {
  DataFolderUrl folder = DataFolderOf(programFolder);
  const LinkParts link = SplitLink(value);
  AddLinkPath(folder.path, link.path);

  PageToOpen page;
  page.url = "file://" + Encoded(folder.host, kFolderNameSet) + folder.path.Text();
  if (link.query) {
    page.url += '?';
    AppendEncoded(page.url, *link.query, kQuerySet);
  }
  if (link.fragment) {
    page.url += '#';
    AppendEncoded(page.url, *link.fragment, kFragmentSet);
  }
  page.iri = UrlToIri(page.url);
  page.localPath = LocalPath(folder.path.Names());
  page.fileType = FileType(folder.path.Names());
  page.hasQueryOrFragment = link.query || link.fragment;
  return page;
}

}  // namespace study_data
