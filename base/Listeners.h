// A list of callbacks with ids, the one used for every "add a listener, get an id, remove it
// by id" in the engine and the service clients. It is safe to change while it is being called:
// a listener added during a call waits for the next one, a removed one is not called again,
// and when the list itself is destroyed during a call (a callback destroying its owner) the
// callbacks still to come are skipped.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace ludo {

template <class... Args>
class Listeners {
public:
    Listeners() = default;
    Listeners(const Listeners&) = delete;
    Listeners& operator=(const Listeners&) = delete;
    ~Listeners() { list_->clear(); }

    int add(std::function<void(Args...)> fn) {
        int id = next_++;
        list_->push_back({id, std::make_shared<std::function<void(Args...)>>(std::move(fn))});
        return id;
    }
    void remove(int id) {
        std::erase_if(*list_, [id](auto& e) { return e.first == id; });
    }
    void clear() { list_->clear(); }
    std::size_t size() const { return list_->size(); }
    bool empty() const { return list_->empty(); }
    void call(Args... args) const {
        // The list is shared with this call, so it outlives a callback that destroys its owner;
        // the destructor empties it, which ends the call.
        const auto list = list_;
        const auto snapshot = *list;
        for (const auto& [id, fn] : snapshot) {
            bool still = false;
            for (const auto& e : *list) still |= e.first == id;
            if (still) (*fn)(args...);
        }
    }

private:
    using Entry = std::pair<int, std::shared_ptr<std::function<void(Args...)>>>;
    std::shared_ptr<std::vector<Entry>> list_ = std::make_shared<std::vector<Entry>>();
    int next_ = 1;
};

}  // namespace ludo
