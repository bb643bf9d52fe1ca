#pragma once
// Long-lived services reached from anywhere: Singleton<T>::Instance() finds the service in the
// scene, or creates it on first use on an object named "(singleton) " + its type name, and
// refuses to create a new one once any T has been destroyed (the game is shutting down).
// T derives from Singleton<T> and provides `static std::string_view TypeName()`.

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "engine/Component.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Scene.h"

namespace ovl {

template <typename T>
class Singleton : public Behaviour {
 public:
  static T* Instance() {
    SyncWithRun();
    Scene& scene = Engine::Current().scene;
    if (state.applicationIsQuitting) {
      // No lock and never a new object while shutting down.
      if (state.instance != nullptr) return nullptr;
      state.instance = scene.FindObjectOfType<T>();
      return state.instance;
    }
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    if (state.instance == nullptr) {
      state.instance = scene.FindObjectOfType<T>();
      if (state.instance != nullptr) {
        state.instance->Owner().SetPersistent(true);
      } else {
        GameObject& object = scene.CreateObject("(singleton) " + std::string(T::TypeName()));
        object.SetPersistent(true);
        // A set-up that reaches Instance() again finds the new object in the scene.
        T& created = object.AddComponent<T>();
        state.instance = &created;
      }
    }
    return state.instance;
  }

  // The service if there is one, never a new one: for code that only reads it (a state dump
  // must not change the state it reports).
  static T* Existing() {
    SyncWithRun();
    if (state.instance != nullptr) return state.instance;
    return Engine::Current().scene.FindObjectOfType<T>();
  }

  void OnDestroy() override {
    // An object of an earlier run going away late says nothing about the current run.
    if (run != Engine::Current().Generation()) return;
    SyncWithRun();
    state.applicationIsQuitting = true;
    if (state.instance == this) state.instance = nullptr;  // a destroyed object is no instance
  }

  static bool ApplicationIsQuitting() {
    SyncWithRun();
    return state.applicationIsQuitting;
  }

 private:
  const std::uint64_t run = Engine::Current().Generation();  // the run this object belongs to

  struct State {
    T* instance = nullptr;
    std::recursive_mutex lock;
    bool applicationIsQuitting = false;
    std::uint64_t generation = 0;
  };
  static void SyncWithRun() {
    const std::uint64_t g = Engine::Current().Generation();
    if (state.generation == g) return;
    state.generation = g;
    state.instance = nullptr;
    state.applicationIsQuitting = false;
  }
  static inline State state;
};

}  // namespace ovl
