// Pictures known at run time besides the asset catalogue: downloaded avatars and the like, kept
// by name so an Image can show them like any catalogue picture.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ludo {

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;  // 8 bits per channel, rows top to bottom
};

class PictureStore {
public:
    void put(const std::string& name, std::shared_ptr<const Picture> picture) { map_[name] = std::move(picture); }
    std::shared_ptr<const Picture> get(const std::string& name) const {
        auto it = map_.find(name);
        return it == map_.end() ? nullptr : it->second;
    }
    bool has(const std::string& name) const { return map_.count(name) != 0; }
    void erase(const std::string& name) { map_.erase(name); }

private:
    std::map<std::string, std::shared_ptr<const Picture>> map_;
};

}  // namespace ludo
