#pragma once
// An event without arguments whose handlers can be added and removed at any time, even while
// it is being raised: every change replaces the whole list at once, and retries if the list
// changed in between.

#include <atomic>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "engine/Portability.h"

namespace ovl {

class ShareEvent {
 public:
  using Handler = std::function<void()>;

  // Returns the id to remove it by.
  int Add(Handler handler) {
    const int id = nextId.fetch_add(1) + 1;
    Update([&](List& list) { list.emplace_back(id, handler); });
    return id;
  }
  void Remove(int id) {
    Update([id](List& list) { std::erase_if(list, [id](const auto& entry) { return entry.first == id; }); });
  }
  // An empty list is simply skipped.
  void Invoke() const {
    const std::shared_ptr<const List> list = handlers.load();
    if (!list) return;
    for (const auto& [id, handler] : *list) handler();
  }

 private:
  using List = std::vector<std::pair<int, Handler>>;
  template <typename Change>
  void Update(Change change) {
    std::shared_ptr<const List> seen = handlers.load();
    for (;;) {
      auto next = std::make_shared<List>(seen ? *seen : List{});
      change(*next);
      if (handlers.compare_exchange_weak(seen, std::shared_ptr<const List>(std::move(next)))) return;
    }
  }

  AtomicSharedPtr<const List> handlers;
  std::atomic<int> nextId{0};
};

}  // namespace ovl
