// The Windows backend's dialog in a real window under Wine: the dialog
// resource it runs, data exchange, the field's limit, the icons, and which
// messages reach the dialog object.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "framework/win32/modal_dialog.h"
#include "resource.h"
#include "resources.h"

namespace {

using fw::NativeDialog;

// A dialog object that hands the window to the test and records the commands
// it is given; it ends the dialog on OK and Cancel, as CDialog does.
class Events final : public fw::DialogEvents {
 public:
  std::function<void(NativeDialog&, HWND)> onInit;
  std::function<void(NativeDialog&, HWND)> onShown;  // once the dialog is on screen
  std::vector<int> commands;
  int focusOnInit = fw::kNoControlId;  // focused by the handler, which then returns false

  bool HandleInitDialog(NativeDialog& window) override {
    m_window = &window;
    m_hwnd = dynamic_cast<fw::win32::ModalDialog&>(window).Window();
    if (onInit) onInit(window, m_hwnd);
    if (focusOnInit != fw::kNoControlId) window.FocusItem(focusOnInit);
    if (onShown) SetTimer(m_hwnd, reinterpret_cast<UINT_PTR>(this), 100, Shown);
    return focusOnInit == fw::kNoControlId;
  }

  void HandleCommand(NativeDialog& window, int id) override {
    commands.push_back(id);
    if (id == IDOK || id == IDCANCEL) window.End(id);
  }

 private:
  static void CALLBACK Shown(HWND hwnd, UINT, UINT_PTR self, DWORD) {
    KillTimer(hwnd, self);
    auto* events = reinterpret_cast<Events*>(self);
    events->onShown(*events->m_window, hwnd);
  }

  NativeDialog* m_window = nullptr;
  HWND m_hwnd = nullptr;
};

int ShowDialog(Events& events) { return fw::RunModalDialog(*LauncherResources().FindDialogTemplate(IDD_SUBJECT_ID), events); }

std::wstring WindowText(HWND window) {
  wchar_t text[256] = L"";
  GetWindowTextW(window, text, 256);
  return text;
}

std::wstring ClassName(HWND window) {
  wchar_t name[64] = L"";
  GetClassNameW(window, name, 64);
  return name;
}

SIZE IconSize(HICON icon) {
  ICONINFO info{};
  if (!icon || !GetIconInfo(icon, &info)) return {0, 0};
  BITMAP bitmap{};
  GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bitmap, &bitmap);
  if (info.hbmColor) DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  return {bitmap.bmWidth, bitmap.bmHeight};
}

// A template the program's resources lack makes no window; the backend says
// why for the box that reports it, and shows nothing itself.
TEST(Win32Dialog, ADialogThatCannotBeMadeSaysWhy) {
  fw::DialogTemplate missing = *LauncherResources().FindDialogTemplate(IDD_SUBJECT_ID);
  missing.id = 9999;
  Events events;
  EXPECT_EQ(fw::RunModalDialog(missing, events), -1);
  EXPECT_TRUE(events.commands.empty());
  EXPECT_EQ(fw::GetError().rfind("The \"Subject ID\" dialog could not be made (error ", 0), 0U) << fw::GetError();
}

TEST(Win32Dialog, RunsTheDialogResourceLaidOutAsTheTemplate) {
  const fw::DialogTemplate& dialog = *LauncherResources().FindDialogTemplate(IDD_SUBJECT_ID);
  Events events;
  events.onShown = [&](NativeDialog& window, HWND hwnd) {
    EXPECT_EQ(WindowText(hwnd), L"Subject ID");
    const auto style = static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE));
    EXPECT_EQ(style & (WS_POPUP | WS_CAPTION | WS_SYSMENU), DWORD{WS_POPUP | WS_CAPTION | WS_SYSMENU});
    EXPECT_EQ(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME), 0U);
    EXPECT_TRUE(GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & WS_EX_APPWINDOW);

    // Each control where the template puts it, in dialog units of the dialog's font.
    const wchar_t* const classes[] = {L"Button", L"Button", L"Static", L"Edit"};
    HWND control = GetWindow(hwnd, GW_CHILD);
    for (std::size_t i = 0; i < dialog.controls.size(); ++i, control = GetWindow(control, GW_HWNDNEXT)) {
      ASSERT_NE(control, nullptr) << "control " << i;
      const fw::ControlTemplate& expected = dialog.controls[i];
      EXPECT_EQ(ClassName(control), classes[i]);
      EXPECT_EQ(GetDlgCtrlID(control), expected.id);
      // Position and size each turn from dialog units into pixels on their own.
      RECT wanted = {expected.rect.x, expected.rect.y, expected.rect.cx, expected.rect.cy};
      MapDialogRect(hwnd, &wanted);
      RECT actual{};
      GetWindowRect(control, &actual);
      MapWindowPoints(nullptr, hwnd, reinterpret_cast<POINT*>(&actual), 2);
      EXPECT_EQ(actual.left, wanted.left) << "control " << i;
      EXPECT_EQ(actual.top, wanted.top) << "control " << i;
      EXPECT_EQ(actual.right - actual.left, wanted.right) << "control " << i;
      EXPECT_EQ(actual.bottom - actual.top, wanted.bottom) << "control " << i;
    }

    // The focus starts on OK, and Tab goes OK, Cancel, the field, OK.
    EXPECT_EQ(GetFocus(), GetDlgItem(hwnd, IDOK));
    HWND stop = GetDlgItem(hwnd, IDOK);
    for (const int next : {IDCANCEL, IDC_SUBJECT_ID, IDOK}) {
      stop = GetNextDlgTabItem(hwnd, stop, FALSE);
      EXPECT_EQ(stop, GetDlgItem(hwnd, next));
    }
    window.End(IDCANCEL);
  };
  EXPECT_EQ(ShowDialog(events), IDCANCEL);
}

// A handler that puts the focus itself keeps it there once the dialog shows,
// and what is typed then goes into that field; Enter there is still OK.
TEST(Win32Dialog, KeepsTheFocusTheHandlerGave) {
  Events events;
  events.focusOnInit = IDC_SUBJECT_ID;
  events.onShown = [&](NativeDialog& window, HWND hwnd) {
    const HWND field = GetDlgItem(hwnd, IDC_SUBJECT_ID);
    EXPECT_EQ(GetFocus(), field);
    // Typed keys go to the focused window; the dialog manager turns Enter into OK.
    for (const wchar_t key : std::wstring(L"P-017")) SendMessageW(GetFocus(), WM_CHAR, key, 0);
    EXPECT_EQ(window.ItemText(IDC_SUBJECT_ID), "P-017");
    MSG enter{GetFocus(), WM_KEYDOWN, VK_RETURN, 0, 0, {}};
    EXPECT_TRUE(IsDialogMessageW(hwnd, &enter));
  };
  EXPECT_EQ(ShowDialog(events), IDOK);
  EXPECT_EQ(events.commands, std::vector<int>{IDOK});
}

TEST(Win32Dialog, ExchangesUtf8TextAndLimitsTheFieldInCharacters) {
  Events events;
  events.onShown = [&](NativeDialog& window, HWND hwnd) {
    window.SetItemText(IDC_SUBJECT_ID, "J\xC3\xBCrgen \xCE\xA9");
    EXPECT_EQ(WindowText(GetDlgItem(hwnd, IDC_SUBJECT_ID)), L"J\u00FCrgen \u03A9");
    EXPECT_EQ(window.ItemText(IDC_SUBJECT_ID), "J\xC3\xBCrgen \xCE\xA9");

    window.SetItemText(IDC_SUBJECT_ID, "");
    window.LimitItemText(IDC_SUBJECT_ID, 50);
    const HWND field = GetDlgItem(hwnd, IDC_SUBJECT_ID);
    for (int i = 0; i < 60; ++i) SendMessageW(field, WM_CHAR, i % 2 ? L'\u00FC' : L'x', 0);  // typing
    EXPECT_EQ(window.ItemText(IDC_SUBJECT_ID).size(), 75U);  // 50 characters, 25 of them two bytes

    window.FocusItem(IDC_SUBJECT_ID);
    EXPECT_EQ(GetFocus(), field);
    window.End(IDOK);
  };
  EXPECT_EQ(ShowDialog(events), IDOK);
  EXPECT_EQ(events.commands, std::vector<int>{}) << "typing in the field is no command";
}

const std::wstring kEmoji = L"\U0001F600";  // beyond 16 bits: two UTF-16 units

std::wstring Repeat(const std::wstring& piece, int times) {
  std::wstring text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

void PutOnClipboard(HWND owner, const std::wstring& text) {
  ASSERT_TRUE(OpenClipboard(owner));
  EmptyClipboard();
  const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
  const HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
  std::memcpy(GlobalLock(memory), text.c_str(), bytes);
  GlobalUnlock(memory);
  SetClipboardData(CF_UNICODETEXT, memory);
  CloseClipboard();
}

// Each way a person pastes into the field; the system's own paste does the
// rest, through the edit control's message or inside it.
void PasteByMessage(HWND field) { SendMessageW(field, WM_PASTE, 0, 0); }
void PasteByCtrlV(HWND field) { SendMessageW(field, WM_CHAR, 0x16, 0); }
void PasteByShiftInsert(HWND field) {
  BYTE keys[256] = {};
  GetKeyboardState(keys);
  keys[VK_SHIFT] = 0x80;
  SetKeyboardState(keys);
  SendMessageW(field, WM_KEYDOWN, VK_INSERT, 0);
  keys[VK_SHIFT] = 0;
  SetKeyboardState(keys);
}

// Typing and pasting stop at 50 characters, whatever UTF-16 units each takes,
// and never inside a character; what was in the field stays.
TEST(Win32Dialog, TypingAndPastingStopAtTheLimitInWholeCharacters) {
  struct Case {
    const char* what;
    std::wstring before;
    std::size_t caret;   // in UTF-16 units
    std::wstring typed;  // a unit at a time, as the keyboard's messages bring it
    std::wstring pasted;
    std::wstring after;
  };
  const std::wstring letters49 = Repeat(L"a", 49), letters50 = Repeat(L"a", 50);
  const Case cases[] = {
      {"60 emoji pasted", L"", 0, L"", Repeat(kEmoji, 60), Repeat(kEmoji, 50)},
      {"two emoji pasted after 49 letters", letters49, 49, L"", kEmoji + kEmoji, letters49 + kEmoji},
      {"emoji pasted between letters", Repeat(L"a", 20) + Repeat(L"b", 20), 20, L"", Repeat(kEmoji, 20),
       Repeat(L"a", 20) + Repeat(kEmoji, 10) + Repeat(L"b", 20)},
      {"letters pasted after 49 emoji", Repeat(kEmoji, 49), 98, L"", L"xyz", Repeat(kEmoji, 49) + L"x"},
      {"51 emoji typed", L"", 0, Repeat(kEmoji, 51), L"", Repeat(kEmoji, 50)},
      {"an emoji typed after 50 letters", letters50, 50, kEmoji, L"", letters50},
      {"two emoji typed after 49 letters", letters49, 49, kEmoji + kEmoji, L"", letters49 + kEmoji},
  };
  using Paste = void (*)(HWND);
  const std::pair<const char*, Paste> pastes[] = {
      {"WM_PASTE", PasteByMessage}, {"Ctrl+V", PasteByCtrlV}, {"Shift+Insert", PasteByShiftInsert}};
  Events events;
  events.onShown = [&](NativeDialog& window, HWND hwnd) {
    window.LimitItemText(IDC_SUBJECT_ID, 50);
    const HWND field = GetDlgItem(hwnd, IDC_SUBJECT_ID);
    for (const Case& c : cases) {
      for (const auto& [how, paste] : pastes) {
        if (c.pasted.empty() && paste != PasteByMessage) continue;
        SetWindowTextW(field, c.before.c_str());
        SendMessageW(field, EM_SETSEL, c.caret, static_cast<LPARAM>(c.caret));
        for (const wchar_t unit : c.typed) SendMessageW(field, WM_CHAR, unit, 0);
        if (!c.pasted.empty()) {
          PutOnClipboard(hwnd, c.pasted);
          paste(field);
        }
        EXPECT_EQ(WindowText(field), c.after) << c.what << (c.pasted.empty() ? "" : ", by ") << how;
      }
    }
    window.End(IDOK);
  };
  EXPECT_EQ(ShowDialog(events), IDOK);
}

TEST(Win32Dialog, ShowsTheIconsOfTheIconResource) {
  Events events;
  events.onInit = [&](NativeDialog& window, HWND) {
    window.SetIcon(LauncherResources().FindIcon(IDR_MAINFRAME), true);
    window.SetIcon(LauncherResources().FindIcon(IDR_MAINFRAME), false);
  };
  events.onShown = [&](NativeDialog& window, HWND hwnd) {
    const auto large = reinterpret_cast<HICON>(SendMessageW(hwnd, WM_GETICON, ICON_BIG, 0));
    const auto small = reinterpret_cast<HICON>(SendMessageW(hwnd, WM_GETICON, ICON_SMALL, 0));
    EXPECT_EQ(IconSize(large).cx, GetSystemMetrics(SM_CXICON));
    EXPECT_EQ(IconSize(small).cx, GetSystemMetrics(SM_CXSMICON));
    // Dragging the minimized dialog shows the large icon.
    EXPECT_EQ(reinterpret_cast<HICON>(SendMessageW(hwnd, WM_QUERYDRAGICON, 0, 0)), large);
    window.End(IDCANCEL);
  };
  ShowDialog(events);
}

// The dialog manager's keys and the close box reach the dialog object as the
// commands OK and Cancel; F1 reaches nothing.
TEST(Win32Dialog, KeysAndTheCloseBoxBecomeCommands) {
  struct Case {
    const char* what;
    std::function<void(HWND)> act;
    std::vector<int> commands;
  };
  const Case cases[] = {
      {"Enter on OK", [](HWND hwnd) { PostMessageW(GetDlgItem(hwnd, IDOK), WM_KEYDOWN, VK_RETURN, 0); }, {IDOK}},
      {"Escape", [](HWND hwnd) { PostMessageW(GetDlgItem(hwnd, IDOK), WM_KEYDOWN, VK_ESCAPE, 0); }, {IDCANCEL}},
      {"close box", [](HWND hwnd) { PostMessageW(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0); }, {IDCANCEL}},
      {"F1, then Escape",
       [](HWND hwnd) {
         PostMessageW(GetDlgItem(hwnd, IDOK), WM_KEYDOWN, VK_F1, 0);
         PostMessageW(GetDlgItem(hwnd, IDOK), WM_KEYDOWN, VK_ESCAPE, 0);
       },
       {IDCANCEL}},
  };
  for (const Case& c : cases) {
    Events events;
    events.onShown = [&](NativeDialog&, HWND hwnd) { c.act(hwnd); };
    EXPECT_EQ(ShowDialog(events), c.commands.back()) << c.what;
    EXPECT_EQ(events.commands, c.commands) << c.what;
  }
}

}  // namespace
