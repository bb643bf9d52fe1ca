#include "engine/ui/UiTextField.h"

#include <cmath>

#include "engine/Application.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/Time.h"
#include "engine/ui/Ui.h"
#include "engine/ui/UiSystem.h"

namespace ovl {

namespace {

// The length of the UTF-8 character that starts with `lead`, or 0 for a byte that starts none.
std::size_t SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

bool Continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// The code point of a whole, well-formed sequence of `length` bytes, or -1 (overlong forms,
// surrogates and anything past U+10FFFF are not characters).
long CodePoint(std::string_view s, std::size_t length) {
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  for (std::size_t i = 1; i < length; ++i)
    if (!Continuation(b(i))) return -1;
  long cp = 0;
  switch (length) {
    case 1: return b(0);
    case 2: cp = ((b(0) & 0x1F) << 6) | (b(1) & 0x3F); return cp >= 0x80 ? cp : -1;
    case 3:
      cp = ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
      return cp >= 0x800 && (cp < 0xD800 || cp > 0xDFFF) ? cp : -1;
    case 4:
      cp = (static_cast<long>(b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
      return cp >= 0x10000 && cp <= 0x10FFFF ? cp : -1;
    default: return -1;
  }
}

}  // namespace

std::size_t UiTextField::Characters(std::string_view utf8) {
  std::size_t count = 0;
  for (const char c : utf8)
    if (!Continuation(static_cast<unsigned char>(c))) ++count;
  return count;
}

void UiTextField::Append(std::string& into, std::string_view typed, std::size_t maxLength) {
  std::size_t have = Characters(into);
  while (!typed.empty() && have < maxLength) {
    const std::size_t length = SequenceLength(static_cast<unsigned char>(typed[0]));
    if (length == 0 || length > typed.size()) {
      typed.remove_prefix(1);  // a stray or cut-off byte
      continue;
    }
    const long cp = CodePoint(typed, length);
    if (cp < 0) {
      typed.remove_prefix(1);
      continue;
    }
    // Control characters (a tab, a newline, DEL, the C1 set) never go into a one-line field.
    if (cp >= 0x20 && !(cp >= 0x7F && cp < 0xA0)) {
      into.append(typed.substr(0, length));
      ++have;
    }
    typed.remove_prefix(length);
  }
}

void UiTextField::Erase(std::string& from, int count) {
  for (; count > 0 && !from.empty(); --count) {
    std::size_t end = from.size() - 1;
    while (end > 0 && Continuation(static_cast<unsigned char>(from[end]))) --end;
    from.erase(end);
  }
}

void UiTextField::SetText(std::string_view value) {
  text.clear();
  Append(text, value, maxLength);
  Show();
}

void UiTextField::Focus() {
  if (!focused) focusedAt = Time::Now();
  focused = true;
  Application::SetTextInputWanted(true);
  Show();
}

void UiTextField::Blur() {
  if (!focused) return;
  focused = false;
  if (Engine::CurrentOrNull() != nullptr) Application::SetTextInputWanted(false);
  Show();
}

bool UiTextField::TakeBack() {
  if (!focused) return false;
  Blur();
  return true;
}

void UiTextField::Update() {
  if (focused) {
    const FrameInput& in = Input::Frame();
    // A press anywhere else lets the keyboard go, as a phone's field does.
    if (in.pointerDown) {
      const Engine& engine = Engine::Current();
      if (engine.ui == nullptr || !engine.ui->ScreenRect(Owner()).Contains(in.pointerPosition)) {
        Blur();
        return;
      }
    }
    Append(text, in.typed, maxLength);
    Erase(text, in.backspaces);
    if (in.enterDown) {
      Blur();
      if (onSubmit) onSubmit(text);
      return;
    }
  }
  Show();
}

void UiTextField::Show() {
  if (label == nullptr) return;
  // Half a second on, half off, from the moment the field took the keyboard.
  const bool caret = focused && std::fmod(Time::Now() - focusedAt, 1.0) < 0.5;
  if (!focused && text.empty()) {
    if (label->Text() != placeholder) label->SetText(placeholder);
    label->color = placeholderColor;
    caretShown = false;
    return;
  }
  label->color = textColor;
  // The end of a text longer than the label has room for.
  std::string_view tail = text;
  if (visibleCharacters > 0) {
    std::size_t over = Characters(text) > visibleCharacters ? Characters(text) - visibleCharacters : 0;
    while (over > 0 && !tail.empty()) {
      tail.remove_prefix(1);
      while (!tail.empty() && Continuation(static_cast<unsigned char>(tail.front()))) tail.remove_prefix(1);
      --over;
    }
  }
  const std::size_t shown = label->Text().size();
  // SetText only when something changed: the label keeps its texture between frames.
  if (caret != caretShown || shown != tail.size() + (caret ? 1 : 0) || label->Text().compare(0, tail.size(), tail) != 0) {
    std::string value(tail);
    if (caret) value += '|';
    label->SetText(value);
    caretShown = caret;
  }
}

}  // namespace ovl
