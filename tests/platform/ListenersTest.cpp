// The one callback list behind buttons, toggles, fields, animators, scene loads and realtime
// event handlers: what a call sees when its callbacks change the list or destroy its owner.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/Listeners.h"

namespace ludo {
namespace {

TEST(Listeners, ACallSeesTheListAsItStoodForRemovalsButNotForAdditions) {
    Listeners<int> list;
    std::vector<std::string> heard;
    int second = 0;
    list.add([&](int n) {
        heard.push_back("first " + std::to_string(n));
        list.remove(second);  // a later one removed now is not called
        list.add([&](int m) { heard.push_back("added " + std::to_string(m)); });
    });
    second = list.add([&](int n) { heard.push_back("second " + std::to_string(n)); });
    list.call(1);
    EXPECT_EQ(heard, (std::vector<std::string>{"first 1"}));
    heard.clear();
    list.call(2);
    EXPECT_EQ(heard, (std::vector<std::string>{"first 2", "added 2"})) << "an added one hears the next call";
}

TEST(Listeners, DestroyingTheListDuringACallSkipsTheRest) {
    auto list = std::make_unique<Listeners<>>();
    int later = 0;
    list->add([&] { list.reset(); });  // the owner goes away, as a destroyed animator does
    list->add([&] { ++later; });
    list->call();
    EXPECT_FALSE(list);
    EXPECT_EQ(later, 0);
}

}  // namespace
}  // namespace ludo
