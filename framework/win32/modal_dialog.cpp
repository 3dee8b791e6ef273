#include "modal_dialog.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "text/unicode.h"

namespace fw {
namespace win32 {
namespace {

HINSTANCE ProgramModule() { return GetModuleHandleW(nullptr); }

// The number of the program's icon resource for an icon of its table, or 0
// when the program has none of that number: the table and the compiled
// resources share their numbers.
int IconResourceNumber(Icon icon) {
  if (!icon || !FindResourceW(ProgramModule(), MAKEINTRESOURCEW(icon->id), RT_GROUP_ICON)) return 0;
  return icon->id;
}

std::wstring TextOf(HWND window) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

bool IsPairAt(const std::wstring& text, std::size_t at) {
  return at + 1 < text.size() && IS_SURROGATE_PAIR(text[at], text[at + 1]);
}

// A character beyond 16 bits takes two UTF-16 units; half of one counts as
// one, as the field's text reads it (U+FFFD).
std::size_t CharacterCount(const std::wstring& text) {
  std::size_t count = 0;
  for (std::size_t at = 0; at < text.size(); at += IsPairAt(text, at) ? 2 : 1) ++count;
  return count;
}

// What may put text into a field: keys, an input method, the clipboard (by
// Ctrl+V, Shift+Insert or the context menu), undo, and other programs.
bool MayInsert(UINT message) {
  static constexpr UINT kInserting[] = {
      WM_CHAR, WM_IME_CHAR, WM_IME_COMPOSITION, WM_KEYDOWN, WM_PASTE, WM_CONTEXTMENU, WM_UNDO, EM_UNDO, EM_REPLACESEL,
  };
  return std::find(std::begin(kInserting), std::end(kInserting), message) != std::end(kInserting);
}

// Takes back the characters of an insertion that the field has no room for,
// whole characters from its end, as the system's own limit does by UTF-16
// units.
void KeepWithinLimit(HWND field, const std::wstring& before, std::size_t maxChars) {
  const std::wstring after = TextOf(field);
  const std::size_t count = CharacterCount(after);
  if (count <= maxChars || count <= CharacterCount(before)) return;
  // The insertion lies between what the texts before and after start and end
  // with, which holds no half of a pair.
  std::size_t head = 0, tail = 0;
  while (head < before.size() && head < after.size() && before[head] == after[head]) ++head;
  if (head > 0 && IS_HIGH_SURROGATE(after[head - 1])) --head;
  while (tail < before.size() - head && tail < after.size() - head &&
         before[before.size() - 1 - tail] == after[after.size() - 1 - tail])
    ++tail;
  if (tail > 0 && IS_LOW_SURROGATE(after[after.size() - tail])) --tail;
  const std::wstring front = after.substr(0, head), back = after.substr(after.size() - tail);
  const std::wstring inserted = after.substr(head, after.size() - head - tail);
  std::size_t kept = 0;
  for (std::size_t next = 0; kept < inserted.size(); kept = next) {
    next = kept + (IsPairAt(inserted, kept) ? 2 : 1);
    if (CharacterCount(front + inserted.substr(0, next) + back) > maxChars) break;
  }
  SendMessageW(field, EM_SETSEL, head + kept, static_cast<LPARAM>(after.size() - tail));
  SendMessageW(field, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(L""));
}

constexpr UINT_PTR kLimitSubclass = 1;

LRESULT CALLBACK LimitedField(HWND field, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR maxChars) {
  if (message == WM_NCDESTROY) RemoveWindowSubclass(field, LimitedField, kLimitSubclass);
  if (!MayInsert(message)) return DefSubclassProc(field, message, wParam, lParam);
  const std::wstring before = TextOf(field);
  const LRESULT result = DefSubclassProc(field, message, wParam, lParam);
  KeepWithinLimit(field, before, maxChars);
  return result;
}

}  // namespace

int ModalDialog::Run(int templateId) {
  const INT_PTR result = DialogBoxParamW(ProgramModule(), MAKEINTRESOURCEW(templateId), nullptr, Procedure,
                                         reinterpret_cast<LPARAM>(this));
  return static_cast<int>(result);
}

INT_PTR CALLBACK ModalDialog::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* dialog = reinterpret_cast<ModalDialog*>(lParam);
    dialog->m_window = window;
    SetWindowLongPtrW(window, DWLP_USER, lParam);
  }
  auto* dialog = reinterpret_cast<ModalDialog*>(GetWindowLongPtrW(window, DWLP_USER));
  return dialog ? dialog->Handle(message, wParam, lParam) : FALSE;
}

INT_PTR ModalDialog::Handle(UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      // TRUE: the dialog manager puts the focus on the first tab stop.
      return m_events.HandleInitDialog(*this) ? TRUE : FALSE;
    case WM_COMMAND:
      return HandleCommand(wParam);
    case WM_CLOSE:  // the close box and Alt+F4
      Command(IDCANCEL);
      return TRUE;
    case WM_PAINT:
      return PaintMinimized() ? TRUE : FALSE;
    case WM_QUERYDRAGICON:  // returned as it is, not through DWLP_MSGRESULT
      return reinterpret_cast<INT_PTR>(m_largeIcon.get());
    case WM_HELP:  // F1: no help file belongs to the program
      return TRUE;
    default:
      return FALSE;
  }
}

INT_PTR ModalDialog::HandleCommand(WPARAM wParam) {
  const int id = LOWORD(wParam);
  switch (HIWORD(wParam)) {
    case BN_CLICKED:  // also Enter (the default button) and Escape (IDCANCEL)
      Command(id);
      return TRUE;
    case EN_CHANGE:  // typing in a field: nothing to do until OK
      return TRUE;
    default:
      return FALSE;
  }
}

// A minimized dialog shows its icon, centred in the client area.
bool ModalDialog::PaintMinimized() {
  if (!IsIconic(m_window)) return false;
  const PaintScope paint(m_window);
  SendMessageW(m_window, WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(paint.Dc()), 0);
  RECT client{};
  GetClientRect(m_window, &client);
  const int left = (client.right - client.left - GetSystemMetrics(SM_CXICON) + 1) / 2;
  const int top = (client.bottom - client.top - GetSystemMetrics(SM_CYICON) + 1) / 2;
  if (m_largeIcon) DrawIcon(paint.Dc(), left, top, m_largeIcon.get());
  return true;
}

void ModalDialog::Command(int id) {
  if (!m_ended) m_events.HandleCommand(*this, id);
}

std::string ModalDialog::ItemText(int id) const {
  const HWND item = GetDlgItem(m_window, id);
  return item ? unicode::Utf8(TextOf(item)) : std::string();
}

void ModalDialog::SetItemText(int id, const std::string& text) { SetDlgItemTextW(m_window, id, unicode::Utf16(text).c_str()); }

// The system's limit counts UTF-16 units: it is set to the most that maxChars
// characters take, and the field's own procedure counts characters.
void ModalDialog::LimitItemText(int id, int maxChars) {
  const HWND item = GetDlgItem(m_window, id);
  if (!item || maxChars < 0) return;
  SendMessageW(item, EM_LIMITTEXT, 2 * static_cast<WPARAM>(maxChars), 0);
  SetWindowSubclass(item, LimitedField, kLimitSubclass, static_cast<DWORD_PTR>(maxChars));
}

// Through the dialog manager, so that the default button follows the focus.
void ModalDialog::FocusItem(int id) {
  const HWND item = GetDlgItem(m_window, id);
  if (item) SendMessageW(m_window, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(item), TRUE);
}

// Each size from its own image of the icon resource, rather than one scaled.
void ModalDialog::SetIcon(Icon icon, bool large) {
  const int number = IconResourceNumber(icon);
  if (number == 0) return;
  const int size = GetSystemMetrics(large ? SM_CXICON : SM_CXSMICON);
  IconHandle& held = large ? m_largeIcon : m_smallIcon;
  held.reset(static_cast<HICON>(LoadImageW(ProgramModule(), MAKEINTRESOURCEW(number), IMAGE_ICON, size, size, 0)));
  SendMessageW(m_window, WM_SETICON, large ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(held.get()));
}

void ModalDialog::End(int result) {
  if (m_ended) return;
  m_ended = true;
  EndDialog(m_window, result);
}

}  // namespace win32

DialogResult RunModalDialog(const DialogTemplate& dialog, DialogEvents& events) {
  win32::ModalDialog window(events);
  const int result = window.Run(dialog.id);
  if (result != -1) return {result, {}};
  char text[96];
  std::snprintf(text, sizeof text, "The \"%s\" dialog could not be made (error %lu).", dialog.caption,
                static_cast<unsigned long>(GetLastError()));
  return {result, text};
}

}  // namespace fw
