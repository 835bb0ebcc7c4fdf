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
#include <type_traits>
#include <vector>

#include "base/Assert.h"
#include "platform/DeviceServices.h"
#include "platform/PreferenceStore.h"
#include "platform/engine/Engine.h"

namespace ludo {

class Engine;

class Device;

namespace detail {
// The device current on this thread (see Device::current): read inline, since game code reaches
// its device's records through it many times a frame.
inline constinit thread_local Device* currentDevice = nullptr;

// A small number per type, drawn on first use: singles and services are looked up on every
// frame, and hashing a type's name each time costs more than the work the lookup serves.
std::size_t nextTypeSlot();
template <class T>
std::size_t typeSlot() {
    static const std::size_t slot = nextTypeSlot();
    return slot;
}
}  // namespace detail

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
    static Device& current() {
        LUDO_ASSERT(detail::currentDevice,
                    "no current Device: create one (the first becomes current) or enter a Device::Scope");
        return *detail::currentDevice;
    }
    static Device* currentOrNull() { return detail::currentDevice; }

    // Makes a device current for the scope's lifetime.
    class Scope {
    public:
        explicit Scope(Device& device) : previous_(detail::currentDevice) { detail::currentDevice = &device; }
        ~Scope() { detail::currentDevice = previous_; }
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
        const std::size_t slot = detail::typeSlot<T>();
        if (slot < singles_.size() && singles_[slot]) [[likely]]
            return *static_cast<T*>(singles_[slot].get());
        return makeSingle<T>(slot);
    }
    template <class T>
    bool hasSingle() const {
        const std::size_t slot = detail::typeSlot<T>();
        return slot < singles_.size() && singles_[slot];
    }
    template <class T>
    void resetSingle() {
        const std::size_t slot = detail::typeSlot<T>();
        if (slot < singles_.size()) Erased(std::move(singles_[slot])).reset();
        std::erase(singleOrder_, slot);
    }

    // Service clients by interface: realtime, backend, chat, clipboard, sound, ... An
    // implementation that also derives from IPolledService is polled once per frame.
    template <class I>
    void setService(std::unique_ptr<I> impl) {
        const std::size_t slot = detail::typeSlot<I>();
        removeService(slot);
        if (!impl) return;
        IPolledService* polled = nullptr;
        if constexpr (std::is_polymorphic_v<I>) polled = dynamic_cast<IPolledService*>(impl.get());
        I* raw = impl.release();
        if (slot >= services_.size()) services_.resize(slot + 1);
        services_[slot] = Erased(raw, [](void* p) { delete static_cast<I*>(p); });
        serviceOrder_.push_back(slot);
        if (polled) polled_.push_back({slot, polled});
    }
    template <class I>
    I* service() const {
        const std::size_t slot = detail::typeSlot<I>();
        return slot < services_.size() ? static_cast<I*>(services_[slot].get()) : nullptr;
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
    // Apart from single(), whose every call but the first per device is a lookup: kept out of
    // line, the lookup stays a few instructions where game code asks for a record every frame.
    template <class T>
    [[gnu::noinline]] T& makeSingle(std::size_t slot) {
        std::unique_ptr<T> made;
        if constexpr (std::is_constructible_v<T, Device&>)
            made = std::make_unique<T>(*this);
        else
            made = std::make_unique<T>();
        T& ref = *made;
        // T's constructor may have made other singles (and grown the table) meanwhile.
        if (slot >= singles_.size()) singles_.resize(slot + 1);
        LUDO_ASSERT(!singles_[slot], "a single's constructor asked for its own single; pass what it needs instead");
        singles_[slot] = Erased(made.release(), [](void* p) { delete static_cast<T*>(p); });
        singleOrder_.push_back(slot);
        return ref;
    }

    // Empty slots hold no deleter to call.
    using Erased = std::unique_ptr<void, void (*)(void*)>;
    struct Slot : Erased {
        Slot() : Erased(nullptr, [](void*) {}) {}
        Slot(Erased e) : Erased(std::move(e)) {}
    };
    void removeService(std::size_t slot);

    std::string name_;
    std::unique_ptr<PreferenceStore> preferences_;
    std::unique_ptr<Engine> engine_;
    // Indexed by detail::typeSlot; the order vectors say which to destroy first.
    std::vector<Slot> singles_;
    std::vector<std::size_t> singleOrder_;
    std::vector<Slot> services_;
    std::vector<std::size_t> serviceOrder_;
    std::vector<std::pair<std::size_t, IPolledService*>> polled_;
};

}  // namespace ludo
