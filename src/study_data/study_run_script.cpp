#include <cstdint>
#include <cstdio>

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

// The proleptic Gregorian date of a day counted from 1970-01-01, by H. Hinnant's
// civil_from_days: the same on every system, whatever its own calls make of
// times before 1970 or after 2038.
void CivilDate(std::int64_t days, std::int64_t& year, unsigned& month, unsigned& day) {
  days += 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const auto dayOfEra = static_cast<unsigned>(days - era * 146097);
  const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const unsigned shiftedMonth = (5 * dayOfYear + 2) / 153;
  day = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
  month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
  year = static_cast<std::int64_t>(yearOfEra) + era * 400 + (month <= 2);
}

// Floor division, so that a time before 1970 falls on the day before.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

}  // namespace

std::string IsoUtcTime(std::chrono::system_clock::time_point time) {
  using namespace std::chrono;
  const std::int64_t ms = duration_cast<milliseconds>(time.time_since_epoch()).count();
  constexpr std::int64_t kMsPerDay = 86400000;
  const std::int64_t days = FloorDiv(ms, kMsPerDay);
  const std::int64_t ofDay = ms - days * kMsPerDay;
  std::int64_t year = 0;
  unsigned month = 0, day = 0;
  CivilDate(days, year, month, day);
  const auto inDay = static_cast<unsigned>(ofDay);
  char text[64];
  std::snprintf(text, sizeof text, "%04lld-%02u-%02uT%02u:%02u:%02u.%03uZ", static_cast<long long>(year), month, day,
                inDay / 3600000, inDay / 60000 % 60, inDay / 1000 % 60, inDay % 1000);
  return text;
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
  unsigned char bytes[16];
  if (!platform::FillWithRandomBytes(bytes, sizeof bytes)) return std::nullopt;
  return RunMark{IsoUtcTime(std::chrono::system_clock::now()), UuidFromBytes(bytes)};
}

std::string StudyRunScript(const std::string& settings, const std::optional<std::string>& subject,
                           const RunMark& run) {
  return "var studyRun = {\"settings\": " + JsonString(settings) +
         ", \"subject\": " + (subject ? JsonString(*subject) : "null") + ", \"started\": " + JsonString(run.started) +
         ", \"runId\": " + JsonString(run.id) + "};\n";
}

}  // namespace study_data
