#pragma once

// Every failure a run reports, and the one message box each shows. The
// README's table of messages lists the same rows, in the same order.

#include <string>

namespace launcher {

enum class Failed {
  OutputSettingsFile,      // command line: Settings.zv3 cannot be written
  SettingsHandOff,         // file chooser: Settings.zv3 cannot be written
  SubjectHandOff,          // Subject.zv3 cannot be written
  StudyRunScript,          // StudyRun.js cannot be written
  SettingsFileUnreadable,  // the settings file cannot be read
  NoStartPage,             // the settings file has no "start page"
  StartPageUnopened,       // no program can take the start page
  ChooserUnusable,         // the file chooser could not be used
  DialogUnshown,           // the Subject ID dialog could not be shown
};

struct FailureMessage {
  Failed failure;
  const char* caption;
  // The box's text; null where it is what the failure names: a file's name
  // or path, the URL, or the platform's own reason.
  const char* text;
};

// Captions and fixed texts exactly as study staff know them, trailing blanks included.
inline constexpr FailureMessage kFailureMessages[] = {
    {Failed::OutputSettingsFile, "Error", "Couldn't open Output Settings file"},
    {Failed::SettingsHandOff, "Could not open Settings.zv3", nullptr},
    {Failed::SubjectHandOff, "Couldn't open subject file for writing: ", nullptr},
    {Failed::StudyRunScript, "Couldn't open StudyRun.js for writing: ", nullptr},
    {Failed::SettingsFileUnreadable, "Couldn't open settings file for reading: ", nullptr},
    {Failed::NoStartPage, "Couldn't find the start page in the settings file ", "Error: "},
    {Failed::StartPageUnopened, "Couldn't open the start page: ", nullptr},
    {Failed::ChooserUnusable, "Select Settings File", nullptr},
    {Failed::DialogUnshown, "Subject ID", nullptr},
};

// A failure as the box shows it.
struct Failure {
  std::string caption;
  std::string text;
};

// The failure's row, or null when it has none.
constexpr const FailureMessage* RowOf(Failed failure) {
  for (const FailureMessage& message : kFailureMessages)
    if (message.failure == failure) return &message;
  return nullptr;
}

// The box for the failure; named is what a row without fixed text shows. A
// failure without a row does not compile.
template <Failed failure>
Failure Report(const std::string& named = {}) {
  constexpr const FailureMessage* message = RowOf(failure);
  static_assert(message != nullptr, "every failure has its row in kFailureMessages");
  return {message->caption, message->text ? message->text : named};
}

}  // namespace launcher
