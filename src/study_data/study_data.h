#pragma once

// The data folder beside the program, the hand-off files the study pages read,
// and the start-page lookup in a settings file. Plain files and strings, no UI.

#include <string>

namespace study_data {

// Separator the launcher writes and looks for in every path it builds.
inline constexpr char kPathSeparator = '/';

inline constexpr const char* kSettingsHandOffName = "Settings.zv3";
inline constexpr const char* kSubjectHandOffName = "Subject.zv3";
inline constexpr const char* kStartPageKey = "start page";

// The program path cut after its last separator, or "./" when it has none.
std::string GetProgramFolder(const std::string& programPath);

// programFolder + "ZVData/settings/".
std::string GetSettingsFolder(const std::string& programFolder);

// The last component of a path (the whole path when it has no separator).
std::string GetFileName(const std::string& path);

// Creates or truncates the file and writes the text alone into it. False when
// the file could not be opened, written or closed.
bool WriteHandOffFile(const std::string& path, const std::string& text);

struct StartPageLookup {
  enum Outcome { NotOpened, NoKey, Found };
  Outcome outcome;
  std::string value;  // meaningful only when Found; may be empty
};

// The value after the first "start page" token of the settings file. Reads
// in bounded memory and stops once the value is known.
StartPageLookup FindStartPage(const std::string& settingsPath);

// "file://" + programFolder + "ZVData/" + value, by plain concatenation.
std::string BuildStartPageUrl(const std::string& programFolder, const std::string& value);

}  // namespace study_data
