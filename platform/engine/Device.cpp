// The current device, its frame, and the order in which its parts are torn down.
#include "platform/engine/Device.h"

#include <algorithm>
#include <atomic>
#include <random>

#include "platform/engine/Engine.h"

namespace ludo {
std::size_t detail::nextTypeSlot() {
    static std::atomic<std::size_t> next{0};
    return next.fetch_add(1, std::memory_order_relaxed);
}

Device::Device(DeviceOptions options) : name_(std::move(options.name)) {
    if (options.preferencesFile)
        preferences_ = std::make_unique<PreferenceStore>(*options.preferencesFile);
    else if (options.persistPreferences)
        preferences_ = std::make_unique<PreferenceStore>(PreferenceStore::defaultFile(name_));
    else
        preferences_ = std::make_unique<PreferenceStore>();
    std::uint64_t seed = options.seed ? *options.seed : (std::uint64_t{std::random_device{}()} << 32) ^ std::random_device{}();
    engine_ = std::make_unique<Engine>(*this, seed);
    if (!detail::currentDevice) detail::currentDevice = this;
}

Device::~Device() {
    {
        // Objects first, while the records and services they may call still exist; then the
        // single records, newest first; then the services.
        Scope s(*this);
        engine_->shutdown();
        for (auto it = singleOrder_.rbegin(); it != singleOrder_.rend(); ++it) Erased(std::move(singles_[*it])).reset();
        singleOrder_.clear();
        polled_.clear();
        for (auto it = serviceOrder_.rbegin(); it != serviceOrder_.rend(); ++it) Erased(std::move(services_[*it])).reset();
        serviceOrder_.clear();
        engine_.reset();
    }
    if (detail::currentDevice == this) detail::currentDevice = nullptr;
}

void Device::frame(float seconds) {
    Scope s(*this);
    pollServices();
    engine_->frame(seconds);
}

void Device::pollServices() {
    // A poll may install or remove services; look the list up afresh each time.
    for (std::size_t i = 0; i < polled_.size(); ++i) polled_[i].second->poll();
}

void Device::removeService(std::size_t slot) {
    std::erase_if(polled_, [&](auto& p) { return p.first == slot; });
    std::erase(serviceOrder_, slot);
    // Moved out first: a destructor that reaches the device must find the slot already empty.
    if (slot < services_.size()) Erased(std::move(services_[slot])).reset();
}

}  // namespace ludo
