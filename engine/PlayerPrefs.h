#pragma once
// The settings store of the running game, as the game code reads it: integers by key.

#include <string_view>

#include "engine/Engine.h"
#include "engine/Prefs.h"

namespace ovl {

class PlayerPrefs {
 public:
  static int GetInt(std::string_view key, int defaultValue) {
    Prefs* p = Engine::Current().prefs.get();
    return p != nullptr ? p->GetInt(key, defaultValue) : defaultValue;
  }
  static void SetInt(std::string_view key, int value) {
    if (Prefs* p = Engine::Current().prefs.get()) p->SetInt(key, value);
  }
  static bool HasKey(std::string_view key) {
    Prefs* p = Engine::Current().prefs.get();
    return p != nullptr && p->HasKey(key);
  }
  static void Save() {
    if (Prefs* p = Engine::Current().prefs.get()) p->Flush();
  }
};

}  // namespace ovl
