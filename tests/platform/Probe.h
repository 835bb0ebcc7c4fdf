// A component that writes each lifecycle call it receives into a shared journal, for tests of
// ordering.
#pragma once

#include <string>
#include <vector>

#include "platform/engine/Engine.h"

namespace ludo::testing {

using Journal = std::vector<std::string>;

class Probe : public Component {
public:
    Probe(Journal& journal, std::string tag) : journal_(&journal), tag_(std::move(tag)) {}
    void onCreated() override { note("created"); }
    void onEnable() override { note("enable"); }
    void start() override { note("start"); }
    void update() override { note("update"); }
    void onDisable() override { note("disable"); }
    void onDestroy() override { note("destroy"); }

private:
    void note(const char* what) { journal_->push_back(tag_ + ":" + what); }
    Journal* journal_;
    std::string tag_;
};

}  // namespace ludo::testing
