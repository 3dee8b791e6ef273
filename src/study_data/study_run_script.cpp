#include <cstdint>
#include <cstdio>

#include "study_data.h"
#include "system.h"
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

bool IsLeapYear(long long year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

}  // namespace

std::optional<std::string> IsoUtcTime(std::chrono::system_clock::time_point time) {
  const long long sinceEpoch = std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
  if (sinceEpoch < 0) return std::nullopt;
  constexpr long long kMillisecondsADay = 24 * 60 * 60 * 1000;
  long long day = sinceEpoch / kMillisecondsADay;  // of the year, once the years are counted off
  const long long ofTheDay = sinceEpoch % kMillisecondsADay;
  // Counted forward from 1970 by the calendar's own rules, with no call of the
  // system's, whose time may end in 2038 where it is 32 bits wide.
  long long year = 1970;
  for (;;) {
    const long long length = IsLeapYear(year) ? 366 : 365;
    if (day < length) break;
    day -= length;
    ++year;
  }
  static constexpr int kDaysInMonth[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int month = 0;
  for (;;) {
    const int length = kDaysInMonth[month] + (month == 1 && IsLeapYear(year) ? 1 : 0);
    if (day < length) break;
    day -= length;
    ++month;
  }
  char text[64];  // room for any year a long long holds
  std::snprintf(text, sizeof text, "%04lld-%02d-%02lldT%02lld:%02lld:%02lld.%03lldZ", year, month + 1, day + 1,
                ofTheDay / 3600000, ofTheDay / 60000 % 60, ofTheDay / 1000 % 60, ofTheDay % 1000);
  return std::string(text);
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
  if (!started || !system::FillWithRandomBytes(bytes, sizeof bytes)) return std::nullopt;
  return RunMark{*started, UuidFromBytes(bytes)};
}

std::string StudyRunScript(const std::string& settings, const std::optional<std::string>& subject, const RunMark& run) {
  return "var studyRun = {\"settings\": " + JsonString(settings) +
         ", \"subject\": " + (subject ? JsonString(*subject) : "null") + ", \"started\": " + JsonString(run.started) +
         ", \"runId\": " + JsonString(run.id) + "};\n";
}

}  // namespace study_data
