#include <cstdint>
#include <cstdio>
#include <ctime>

#include "platform.h"
#include "study_data.h"
#include "text/unicode.h"

namespace study_data {
namespace {

void AppendUnicodeEscape(std::string& out, std::uint32_t unit) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(unit >> shift) & 0xF];
}

// A JSON string in ASCII alone. "<" is escaped too, so that the text stays
// inert should a page ever copy the statement into its own script element.
std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (std::size_t at = 0; at < text.size();) {
    const std::uint32_t code = unicode::Next(text, at);
    if (code == '"' || code == '\\') {
      out += '\\';
      out += static_cast<char>(code);
    } else if (code >= 0x20 && code < 0x7F && code != '<') {
      out += static_cast<char>(code);
    } else {
      std::u16string units;
      unicode::AppendUtf16(units, code);
      for (const char16_t unit : units) AppendUnicodeEscape(out, unit);
    }
  }
  return out + '"';
}

}  // namespace

std::optional<std::string> IsoUtcTime(std::chrono::system_clock::time_point time) {
  using namespace std::chrono;
  const milliseconds sinceEpoch = duration_cast<milliseconds>(time.time_since_epoch());
  if (sinceEpoch.count() < 0) return std::nullopt;
  const auto whole = static_cast<std::time_t>(duration_cast<seconds>(sinceEpoch).count());
  // Read at once, before anything else may ask for a broken-down time.
  const std::tm* utc = std::gmtime(&whole);
  char text[40];
  if (!utc || std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", utc) == 0) return std::nullopt;
  char milliseconds[8];
  std::snprintf(milliseconds, sizeof milliseconds, ".%03dZ", static_cast<int>(sinceEpoch.count() % 1000));
  return std::string(text) + milliseconds;
}

std::string UuidFromBytes(const unsigned char (&bytes)[16]) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (int at = 0; at < 16; ++at) {
    unsigned byte = bytes[at];
    if (at == 6) byte = (byte & 0x0F) | 0x40;
    if (at == 8) byte = (byte & 0x3F) | 0x80;
    if (at == 4 || at == 6 || at == 8 || at == 10) out += '-';
    out += kHex[byte >> 4];
    out += kHex[byte & 0xF];
  }
  return out;
}

std::optional<RunMark> NewRunMark() {
  const std::optional<std::string> started = IsoUtcTime(std::chrono::system_clock::now());
  unsigned char bytes[16];
  if (!started || !platform::FillWithRandomBytes(bytes, sizeof bytes)) return std::nullopt;
  return RunMark{*started, UuidFromBytes(bytes)};
}

std::string StudyRunScript(const std::string& settings, const std::optional<std::string>& subject, const RunMark& run) {
  return "var studyRun = {\"settings\": " + JsonString(settings) +
         ", \"subject\": " + (subject ? JsonString(*subject) : "null") + ", \"started\": " + JsonString(run.started) +
         ", \"runId\": " + JsonString(run.id) + "};\n";
}

}  // namespace study_data
