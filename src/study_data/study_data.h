#pragma once

// The data folder beside the program, the hand-off files the study pages read,
// and the start-page lookup in a settings file. Plain files and strings, no UI.

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

#include "page/page_to_open.h"
#include "path_in_study.h"
#include "start_page_lookup.h"

namespace study_data {

// The data folder beside the program, which holds the study's pages.
inline constexpr const char* kDataFolderName = "ZVData";
inline constexpr const char* kSettingsHandOffName = "Settings.zv3";
inline constexpr const char* kSubjectHandOffName = "Subject.zv3";
inline constexpr const char* kStudyRunScriptName = "StudyRun.js";
// The launcher writes at most 50 characters into the subject hand-off file;
// a lab's own longer text is passed on to the pages up to this many bytes.
inline constexpr std::size_t kMostSubjectBytesPassedOn = 64 * 1024;

// The program path cut after its last separator (any the system takes, "/"
// on Windows too), or "." and the separator when it has none.
std::string GetProgramFolder(const std::string& programPath);

// The folder inside the data folder that holds the settings files and the
// hand-off files.
inline constexpr const char* kSettingsFolderName = "settings";

// programFolder, then kDataFolderName + separator + kSettingsFolderName +
// separator.
PathInStudy GetSettingsFolder(const std::string& programFolder);

// The last component of a path (the whole path when it has no separator).
std::string GetFileName(const std::string& path);

// Makes the file hold the text alone, as the system's own text, keeping what
// the lab arranged for it (see system::ReplaceFileContents). False when it
// could not be written.
bool WriteHandOffFile(const PathInStudy& path, const std::string& text);

// What tells one run's script from every other's, so that a page reloaded
// after a later run, or opened without the launcher, can notice.
struct RunMark {
  std::string started;  // UTC, as JavaScript's Date.prototype.toISOString writes it
  std::string id;       // a version 4 UUID, in lowercase
};

// A time since 1970 as "2024-03-07T09:05:02.041Z": UTC, to the millisecond.
// Nothing for a time the system cannot write so.
std::optional<std::string> IsoUtcTime(std::chrono::system_clock::time_point time);

// Sixteen bytes as a version 4 UUID: 122 of their bits, and the version and
// variant bits set.
std::string UuidFromBytes(const unsigned char (&bytes)[16]);

// This moment and 122 bits from the system's random source; nothing when the
// system gives no random bytes or the clock is before 1970.
std::optional<RunMark> NewRunMark();

// The script hand-off file's text: one statement that gives the pages the
// texts of both hand-off files, since browsers let a page opened from a file
// load a script beside it but not read a file, then the run's mark. subject
// is null when there is no subject hand-off file. ASCII alone, so that it
// means the same whatever character set a page declares.
std::string StudyRunScript(const std::string& settings, const std::optional<std::string>& subject, const RunMark& run);

// Writes the script hand-off file into the settings folder, after a UTF-8
// byte-order mark, as WriteHandOffFile does, from the texts this run wrote
// into the other hand-off files. A run that wrote no subject gives the pages
// the subject hand-off file's text as it is, or null when there is none.
// Each call gives the script a new RunMark.
// False when the script could not be written, or when there is a subject
// hand-off file that cannot be read (not a regular file, reached through a
// folder or link on the way that the run does not trust, or longer than
// kMostSubjectBytesPassedOn), or when the system gives no random bytes; the
// script is then as it was.
bool WriteStudyRunScript(const PathInStudy& settingsFolder, const std::string& settings,
                         const std::optional<std::string>& subject);

// The value after the first "start page" token of the settings file. A UTF-8
// byte-order mark at the start is not text; a zero or Ctrl-Z byte ends it. A
// value that is valid UTF-8 is taken as UTF-8, any other as the system's own
// text. Reads in bounded memory and stops once the value is known.
StartPageLookup FindStartPage(const std::string& settingsPath);

// The start page as a browser reads the link "file://" + programFolder +
// "ZVData/" + value, by the URL Standard: the folder is made absolute the way
// the system finds it (a share's server becomes the URL's host) and its names
// are escaped as names; in the value, blanks and control characters around it
// are dropped, "?" begins a query, "#" a fragment, a backslash separates
// folders and "%" stays as written.
std::string BuildStartPageUrl(const std::string& programFolder, const std::string& value);

// The start page as the desktop is asked to open it.
PageToOpen BuildStartPage(const std::string& programFolder, const std::string& value);

// The URL with every escaped UTF-8 sequence of characters beyond ASCII
// unescaped; any other escape ("%20", "%23", a lone "%E4") stays.
std::string UrlToIri(const std::string& url);

}  // namespace study_data
