// A list of callbacks with ids, safe to change while it is being called: a listener added during
// a call waits for the next one, a removed one is not called again.
#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace ludo {

template <class... Args>
class Listeners {
public:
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
        auto snapshot = *list_;
        for (auto& [id, fn] : snapshot) {
            bool still = false;
            for (auto& e : *list_) still |= e.first == id;
            if (still) (*fn)(args...);
        }
    }

private:
    using Entry = std::pair<int, std::shared_ptr<std::function<void(Args...)>>>;
    std::shared_ptr<std::vector<Entry>> list_ = std::make_shared<std::vector<Entry>>();
    int next_ = 1;
};

}  // namespace ludo
