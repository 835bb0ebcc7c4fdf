// The listener and event-handler lists every service client keeps. Callbacks may add or remove
// listeners and handlers, themselves included, while a notice is being delivered: a removed one
// is not called again, and an added one hears from the next notice on.
#pragma once

#include <algorithm>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "platform/Realtime.h"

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

class EventHandlerList {
public:
    int add(std::function<void(const RealtimeEvent&)> handler) {
        int id = next_++;
        handlers_[id] = std::move(handler);
        return id;
    }
    void remove(int id) { handlers_.erase(id); }

    void dispatch(const RealtimeEvent& event) {
        std::vector<int> ids;
        for (const auto& entry : handlers_) ids.push_back(entry.first);
        for (int id : ids) {
            auto it = handlers_.find(id);
            if (it == handlers_.end()) continue;
            auto handler = it->second;  // survives the handler removing itself
            handler(event);
        }
    }

private:
    std::map<int, std::function<void(const RealtimeEvent&)>> handlers_;
    int next_ = 1;
};

}  // namespace ludo
