#pragma once

// A backend without a screen, for unit tests: each platform operation records
// what it was asked and answers from a script the test wrote beforehand.

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "framework/backend.h"

namespace fw::scripted {

// A shown dialog as the scripted user sees it.
class ScriptedDialog final : public NativeDialog {
 public:
  explicit ScriptedDialog(const DialogTemplate& dialog);

  // What a person can do.
  void Type(int id, const std::string& text);  // stops at the field's limit, as a real field does
  void Press(int id);                          // a button, or IDCANCEL for Escape and the close box

  // What a person can see.
  int Id() const { return m_dialog.id; }
  int FocusedItem() const { return m_focused; }
  int Limit(int id) const;  // 0 when unlimited
  bool Ended() const { return m_ended; }
  int Result() const { return m_result; }
  fw::Icon Icon(bool large) const { return large ? m_largeIcon : m_smallIcon; }

  std::string ItemText(int id) const override;
  void SetItemText(int id, const std::string& text) override;
  void LimitItemText(int id, int maxChars) override;
  void FocusItem(int id) override;
  void SetIcon(fw::Icon icon, bool large) override;
  void End(int result) override;

  void Open(DialogEvents& events);

 private:
  const DialogTemplate& m_dialog;
  DialogEvents* m_events = nullptr;
  std::map<int, std::string> m_texts;
  std::map<int, int> m_limits;
  int m_focused = kNoControlId;
  fw::Icon m_largeIcon = nullptr;
  fw::Icon m_smallIcon = nullptr;
  bool m_ended = false;
  int m_result = 0;
};

// A box the run asked for, shown or not.
struct MessageBoxShown {
  std::string text;
  std::string caption;
  MessageIcon icon;
  bool owned;
};

struct ShellOpen {
  std::string verb;
  std::string file;
  std::string program;  // the type or scheme of the program started; empty when the desktop opened the page
};

// The script for one run and everything the run asked of the platform.
struct Session {
  std::deque<FileChoice> chooserAnswers;                        // a run that asks for more fails the test
  std::function<void(ScriptedDialog&)> dialogUser;              // acts in every dialog shown
  std::optional<DialogResult> dialogFailure;                    // set: every dialog fails to show so
  bool boxesCannotShow = false;                                 // message boxes, likewise
  std::function<void(const MessageBoxShown&)> onMessageBox;     // sees the world as the box shows
  Outcome shellAnswer = Outcome::Okay;                          // Error: the page or program could not be opened
  std::map<std::string, bool> programs;  // by file type or URL scheme: whether the program takes URLs whole

  int controlLookCalls = 0;
  std::vector<FileChooserRequest> chooserRequests;
  std::vector<int> dialogsShown;
  std::vector<MessageBoxShown> messageBoxes;
  std::vector<ShellOpen> shellOpens;
};

// The session the backend works on; tests start each run with a fresh one.
Session& CurrentSession();

}  // namespace fw::scripted
