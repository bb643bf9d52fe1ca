#pragma once
// A one-line text field. Pressed, it takes the keyboard: the platform turns its text input on
// (Application::SetTextInputWanted; a phone's keyboard opens) and every frame's typing
// (FrameInput::typed, backspaces, enterDown) goes into the field, up to its length in
// characters. Enter hands the text to onSubmit; Enter, the back key (TakeBack), a press
// elsewhere or Blur let the keyboard go. While it has the keyboard the text shows a blinking
// caret; while it is empty and has not, a hint in its own colour.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "engine/Color.h"
#include "engine/Component.h"

namespace ovl {

class UiText;

class UiTextField : public Behaviour {
 public:
  UiText* label = nullptr;  // draws the text (left-aligned reads best with a caret)
  std::size_t maxLength = 20;  // characters, not bytes
  // How many characters the label has room for (0: all); a longer text shows its end, where
  // the caret is.
  std::size_t visibleCharacters = 0;
  std::string placeholder;
  Color textColor = Color::White();
  Color placeholderColor = Color(1.0f, 1.0f, 1.0f, 0.5f);
  std::function<void(const std::string&)> onSubmit;

  const std::string& Text() const { return text; }
  // Keeps what fits: whole UTF-8 characters without control characters, up to maxLength.
  void SetText(std::string_view value);
  bool Focused() const { return focused; }
  void Focus();
  void Blur();
  // The back key while the field has the keyboard: it lets go, and the key is spent (true).
  bool TakeBack();

  void Start() override { Show(); }
  void Update() override;
  void OnDisable() override { Blur(); }

  // The characters of `typed` that a field takes, appended to `into` while it holds fewer than
  // `maxLength`: broken UTF-8 and control characters are dropped.
  static void Append(std::string& into, std::string_view typed, std::size_t maxLength);
  // Removes the last `count` characters.
  static void Erase(std::string& from, int count);
  static std::size_t Characters(std::string_view utf8);

 private:
  void Show();
  std::string text;
  bool focused = false;
  double focusedAt = 0.0;
  bool caretShown = false;
};

}  // namespace ovl
