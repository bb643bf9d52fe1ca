// What a text field takes of the typing it is given: whole UTF-8 characters only, never a
// control character, up to its length in characters; and what Backspace takes away: one whole
// character at a time.

#include <gtest/gtest.h>

#include <string>

#include "engine/ui/UiTextField.h"

namespace ovl::test {
namespace {

TEST(UiTextFieldTest, TypingKeepsWholeCharactersAndNoControlCharacters) {
  struct Case {
    const char* name;
    std::string have;
    std::string typed;
    std::size_t max;
    std::string after;
  } cases[] = {
      {"plain", "", "Ann Lee", 20, "Ann Lee"},
      {"up to the length", "Ann", "abcdefgh", 6, "Annabc"},
      {"a full field takes nothing", "abc", "d", 3, "abc"},
      {"two-byte letters count once", "", "\xC3\xB6\xC3\xA9xy", 3, "\xC3\xB6\xC3\xA9x"},
      {"three and four bytes", "", "\xE2\x82\xAC\xF0\x9F\x98\x80", 5, "\xE2\x82\xAC\xF0\x9F\x98\x80"},
      {"tab, newline, DEL and C1 dropped", "", "a\tb\nc\x7F" "d\xC2\x85" "e", 20, "abcde"},
      {"a stray continuation byte dropped", "", "a\x80" "b", 20, "ab"},
      {"a cut-off sequence dropped", "", "ab\xC3", 20, "ab"},
      {"an overlong form dropped", "", "\xC0\xAF" "a\xE0\x80\xAF", 20, "a"},
      {"a surrogate dropped", "", "\xED\xA0\x80z", 20, "z"},
      {"past U+10FFFF dropped", "", "\xF4\x90\x80\x80z", 20, "z"},
      {"a lead byte with a broken tail", "", "\xE2\x82z", 20, "z"},
  };
  for (const Case& c : cases) {
    std::string text = c.have;
    UiTextField::Append(text, c.typed, c.max);
    EXPECT_EQ(text, c.after) << c.name;
    EXPECT_LE(UiTextField::Characters(text), c.max) << c.name;
  }
}

TEST(UiTextFieldTest, BackspaceTakesWholeCharacters) {
  struct Case {
    std::string text;
    int count;
    std::string after;
  } cases[] = {
      {"Ann", 1, "An"},
      {"A\xC3\xB6", 1, "A"},
      {"x\xF0\x9F\x98\x80", 1, "x"},
      {"\xE2\x82\xAC\xC3\xB6", 2, ""},
      {"ab", 5, ""},
      {"", 1, ""},
      {"abc", 0, "abc"},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    UiTextField::Erase(text, c.count);
    EXPECT_EQ(text, c.after) << c.text << " less " << c.count;
  }
}

}  // namespace
}  // namespace ovl::test
