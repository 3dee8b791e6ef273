/*
 * Plays the platform from one process-wide session that holds both the script and the log of
 * calls. A modal run goes through Open, where the dialog object sets up its fields, then through
 * the scripted user's callback, and has to find the dialog ended before its result is returned.
 * Pages handed over land in the same log whether the desktop or a looked-up program takes them.
 * The script must be in the session before the call that uses it: a missing chooser answer or a
 * dialog left open throws std::logic_error.
 */
#include "scripted_backend.h"

#include <stdexcept>

#include "text/unicode.h"

namespace fw::scripted {

Session& CurrentSession() {
  static Session session;
  return session;
}

ScriptedDialog::ScriptedDialog(const DialogTemplate& dialog) : m_dialog(dialog) {
  // Every template id gets an entry here, so the at() lookups below throw std::out_of_range for an
  // id the template lacks. Controls that share an id share one text, the last one's.
  for (const ControlTemplate& control : dialog.controls) m_texts[control.id] = control.text;
}

void ScriptedDialog::Open(DialogEvents& events) {
  m_events = &events;
  if (events.HandleInitDialog(*this)) {
    for (const ControlTemplate& control : m_dialog.controls) {
      if (control.style & style::TabStop) {
        m_focused = control.id;
        break;
      }
    }
  }
}

void ScriptedDialog::Type(int id, const std::string& text) {
  std::string& current = m_texts.at(id);
  const int limit = Limit(id);
  if (limit == 0) {
    current += text;
    return;
  }
  const std::size_t used = unicode::CharacterCount(current);
  // The comparison guards the unsigned subtraction, since SetItemText may store a text longer than
  // the limit: with a limit of 5, 3 characters present leave room for 2, and 7 leave 0.
  const std::size_t room = used >= static_cast<std::size_t>(limit) ? 0 : static_cast<std::size_t>(limit) - used;
  current += unicode::FirstCharacters(text, room);
}

void ScriptedDialog::Press(int id) {
  if (m_ended) throw std::logic_error("pressed a button of a dialog that has ended");
  m_events->HandleCommand(*this, id);
}

int ScriptedDialog::Limit(int id) const {
  const auto found = m_limits.find(id);
  return found == m_limits.end() ? 0 : found->second;
}

std::string ScriptedDialog::ItemText(int id) const { return m_texts.at(id); }
void ScriptedDialog::SetItemText(int id, const std::string& text) { m_texts.at(id) = text; }
void ScriptedDialog::LimitItemText(int id, int maxChars) { m_limits[id] = maxChars; }
void ScriptedDialog::FocusItem(int id) { m_focused = id; }

void ScriptedDialog::SetIcon(fw::Icon icon, bool large) { (large ? m_largeIcon : m_smallIcon) = icon; }

void ScriptedDialog::End(int result) {
  // Only sets the state that Press and RunModalDialog check; the handler runs on to its end, and a
  // later call replaces the result.
  m_ended = true;
  m_result = result;
}

}  // namespace fw::scripted

namespace fw {

using scripted::CurrentSession;

void EnableControlLook() { ++CurrentSession().controlLookCalls; }

FileChoice ChooseFile(const FileChooserRequest& request) {
  scripted::Session& session = CurrentSession();
  session.chooserRequests.push_back(request);
  if (session.chooserAnswers.empty()) throw std::logic_error("the script has no answer for the file chooser");
  FileChoice answer = session.chooserAnswers.front();
  session.chooserAnswers.pop_front();
  return answer;
}

bool ShowMessageBox(const std::string& text, const std::string& caption, MessageIcon icon, NativeDialog* owner) {
  scripted::Session& session = CurrentSession();
  session.messageBoxes.push_back({text, caption, icon, owner != nullptr});
  // The box is recorded first, and the callback runs even when boxesCannotShow makes the call
  // report failure.
  if (session.onMessageBox) session.onMessageBox(session.messageBoxes.back());
  return !session.boxesCannotShow;
}

DialogResult RunModalDialog(const DialogTemplate& dialog, DialogEvents& events) {
  scripted::Session& session = CurrentSession();
  // A scripted failure returns before the dialog is logged as shown and before any handler runs.
  if (session.dialogFailure) return *session.dialogFailure;
  session.dialogsShown.push_back(dialog.id);
  scripted::ScriptedDialog window(dialog);
  window.Open(events);
  if (session.dialogUser) session.dialogUser(window);
  if (!window.Ended()) throw std::logic_error("the scripted user left the dialog open");
  return {window.Result(), {}};
}

namespace {

class ScriptedProgram final : public DesktopProgram {
 public:
  ScriptedProgram(std::string verb, std::string name, bool takesUrlsWhole)
      : m_verb(std::move(verb)), m_name(std::move(name)), m_takesUrlsWhole(takesUrlsWhole) {}

  bool TakesUrlsWhole() const override { return m_takesUrlsWhole; }
  Outcome Start(const std::string& url) override {
    CurrentSession().shellOpens.push_back({m_verb, url, m_name});
    return CurrentSession().shellAnswer;
  }

 private:
  std::string m_verb, m_name;
  bool m_takesUrlsWhole;
};

class ScriptedDesktop final : public Desktop {
 public:
  explicit ScriptedDesktop(std::string verb) : m_verb(std::move(verb)) {}

  Outcome OpenPlain(const PageToOpen& page) override {
    CurrentSession().shellOpens.push_back({m_verb, page.url, {}});
    return CurrentSession().shellAnswer;
  }
  std::unique_ptr<DesktopProgram> ProgramForPage(const PageToOpen& page) override { return Program(page.fileType); }
  std::unique_ptr<DesktopProgram> ProgramForScheme(const std::string& scheme) override { return Program(scheme); }

 private:
  std::unique_ptr<DesktopProgram> Program(const std::string& name) const {
    // A name missing from the map gives null, which HandOver passes over like a program that does
    // not take URLs whole: with only http listed, as true, a .htm page with a query tries .htm,
    // then https, and starts http.
    const auto found = CurrentSession().programs.find(name);
    if (found == CurrentSession().programs.end()) return nullptr;
    return std::make_unique<ScriptedProgram>(m_verb, name, found->second);
  }

  std::string m_verb;
};

}  // namespace

std::unique_ptr<Desktop> DesktopFor(const std::string& verb) { return std::make_unique<ScriptedDesktop>(verb); }

}  // namespace fw
