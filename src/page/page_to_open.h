#pragma once

// A page for the desktop to open, built once by whoever names it so that no
// platform takes the URL apart again. Plain data, of neither the study data
// that builds it nor the framework that hands it over.

#include <string>

struct PageToOpen {
  std::string url;  // a file URL, escaped
  // The URL with each escaped character beyond ASCII written as itself (an
  // IRI): the Windows shell reads every escape in a file URL as one character
  // of its own, so an escaped UTF-8 sequence would name other letters.
  std::string iri;
  // The file the URL names, its escapes undone, "/" between names and no
  // server; empty when a name would hold a zero byte or a separator of the
  // system, so that the URL names no file.
  std::string localPath;
  std::string fileType;  // the file name's last "." and what follows, or empty
  bool hasQueryOrFragment = false;
};
