// One device of the game: its engine, its preference store, its service clients and every
// process-wide single record of the product (the shared game state, ...). A normal process has
// one Device; a test may run several in one process, stepped in lockstep, and they share no
// state: each frame runs with its own device current, and `Device::current()` is what game code
// uses to reach "the" shared record.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "base/Assert.h"
#include "platform/DeviceServices.h"
#include "platform/PreferenceStore.h"
#include "platform/engine/Engine.h"

namespace ludo {

class Engine;

struct DeviceOptions {
    std::string name = "device";
    std::optional<std::uint64_t> seed{};  // random seed; none: from the system
    // Preference file; none: the default file for `name` in the data directory when
    // persistPreferences, else in memory. Off by default so tests never share a file; the game's
    // main turns it on.
    std::optional<std::filesystem::path> preferencesFile{};
    bool persistPreferences = false;
};

class Device {
public:
    explicit Device(DeviceOptions options = {});
    virtual ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    // The device whose frame is running (or the one made current by a Scope). The first device
    // created becomes current when none is.
    static Device& current();
    static Device* currentOrNull();

    // Makes a device current for the scope's lifetime.
    class Scope {
    public:
        explicit Scope(Device& device);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        Device* previous_;
    };

    const std::string& name() const { return name_; }
    Engine& engine() { return *engine_; }
    PreferenceStore& preferences() { return *preferences_; }

    // One engine frame of the given length, with this device current: services are polled
    // first, so their answers land between frames.
    void frame(float seconds);

    // The single record of type T on this device, created on first use (from Device& when T
    // has such a constructor, else by default). Destroyed with the device, newest first.
    template <class T>
    T& single() {
        auto it = singles_.find(std::type_index(typeid(T)));
        if (it != singles_.end()) return *static_cast<T*>(it->second.get());
        std::unique_ptr<T> made;
        if constexpr (std::is_constructible_v<T, Device&>)
            made = std::make_unique<T>(*this);
        else
            made = std::make_unique<T>();
        T& ref = *made;
        // Another single may have been made by T's constructor; look again before inserting.
        singles_.emplace(std::type_index(typeid(T)), Erased(made.release(), [](void* p) { delete static_cast<T*>(p); }));
        singleOrder_.push_back(std::type_index(typeid(T)));
        return ref;
    }
    template <class T>
    bool hasSingle() const {
        return singles_.count(std::type_index(typeid(T))) != 0;
    }
    template <class T>
    void resetSingle() {
        singles_.erase(std::type_index(typeid(T)));
        std::erase(singleOrder_, std::type_index(typeid(T)));
    }

    // Service clients by interface: realtime, backend, chat, clipboard, sound, ... An
    // implementation that also derives from IPolledService is polled once per frame.
    template <class I>
    void setService(std::unique_ptr<I> impl) {
        auto key = std::type_index(typeid(I));
        removeService(key);
        if (!impl) return;
        IPolledService* polled = nullptr;
        if constexpr (std::is_polymorphic_v<I>) polled = dynamic_cast<IPolledService*>(impl.get());
        I* raw = impl.release();
        services_.emplace(key, Erased(raw, [](void* p) { delete static_cast<I*>(p); }));
        serviceOrder_.push_back(key);
        if (polled) polled_.push_back({key, polled});
    }
    template <class I>
    I* service() const {
        auto it = services_.find(std::type_index(typeid(I)));
        return it == services_.end() ? nullptr : static_cast<I*>(it->second.get());
    }
    template <class I>
    I& require() const {
        I* s = service<I>();
        LUDO_ASSERT(s, "service not installed on this device; install it with setService<I>() in app or test setup");
        return *s;
    }
    // Polls every polled service once (Device::frame does this before each engine frame).
    void pollServices();

private:
    using Erased = std::unique_ptr<void, void (*)(void*)>;
    void removeService(std::type_index key);

    std::string name_;
    std::unique_ptr<PreferenceStore> preferences_;
    std::unique_ptr<Engine> engine_;
    std::unordered_map<std::type_index, Erased> singles_;
    std::vector<std::type_index> singleOrder_;
    std::unordered_map<std::type_index, Erased> services_;
    std::vector<std::type_index> serviceOrder_;
    std::vector<std::pair<std::type_index, IPolledService*>> polled_;
};

}  // namespace ludo
