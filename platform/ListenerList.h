// The list of listener objects every service client keeps (callbacks by id use Listeners).
// Callbacks may add or remove listeners, themselves included, while a notice is being
// delivered: a removed one is not called again, and an added one hears from the next notice on.
#pragma once

#include <algorithm>
#include <vector>

namespace ludo {

template <class Listener>
class ListenerList {
public:
    void add(Listener& listener) {
        if (std::find(list_.begin(), list_.end(), &listener) == list_.end()) list_.push_back(&listener);
    }
    void remove(Listener& listener) { std::erase(list_, &listener); }

    template <class Fn>
    void notify(Fn&& fn) {
        auto snapshot = list_;
        for (auto* listener : snapshot)
            if (std::find(list_.begin(), list_.end(), listener) != list_.end()) fn(*listener);
    }

private:
    std::vector<Listener*> list_;
};

}  // namespace ludo
