#include <array>

#include "backend.h"

namespace fw {
namespace {

// The web browser, when the page's own program would drop a query or fragment.
constexpr std::array<const char*, 2> kBrowserSchemes = {"https", "http"};

bool TakesUrlsWhole(const std::unique_ptr<DesktopProgram>& program) { return program && program->TakesUrlsWhole(); }

}  // namespace

Outcome HandOver(const std::string& verb, const PageToOpen& page) {
  if (page.localPath.empty()) return Outcome::Error;
  const std::unique_ptr<Desktop> desktop = DesktopFor(verb);
  if (!desktop) return Outcome::Error;
  if (!page.hasQueryOrFragment) return desktop->OpenPlain(page);
  std::unique_ptr<DesktopProgram> program = desktop->ProgramForPage(page);
  for (const char* scheme : kBrowserSchemes) {
    if (TakesUrlsWhole(program)) break;
    program = desktop->ProgramForScheme(scheme);
  }
  return TakesUrlsWhole(program) ? program->Start(page.url) : Outcome::Error;
}

}  // namespace fw
