/*
 * Keeps one failure text for the whole program: each SetError replaces it, and GetError reads it
 * without clearing it.
 */
#include "backend.h"

namespace fw {
namespace {

std::string& LastError() {
  static std::string text;
  return text;
}

}  // namespace

void SetError(std::string text) { LastError() = std::move(text); }

const std::string& GetError() { return LastError(); }

}  // namespace fw
