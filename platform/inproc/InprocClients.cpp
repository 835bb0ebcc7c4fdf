// Building a device's in-process clients.
#include "platform/inproc/InprocClients.h"

#include "platform/engine/Engine.h"
#include "platform/inproc/InprocBackend.h"
#include "platform/inproc/InprocChat.h"
#include "platform/inproc/InprocRealtime.h"

namespace ludo::inproc {

DeviceClients makeClients(Services& services, const ClientOptions& options) {
    // One seed per client so each connection draws its own jitter.
    auto with = [&](std::uint64_t offset) {
        ClientOptions o = options;
        o.seed = options.seed * 3 + offset;
        return o;
    };
    DeviceClients out;
    out.backend = std::make_unique<InprocBackend>(services.shared(), with(0));
    out.realtime = std::make_unique<InprocRealtime>(services.shared(), with(1));
    out.chat = std::make_unique<InprocChat>(services.shared(), with(2));
    return out;
}

void install(Device& device, Services& services, ClientOptions options) {
    if (!options.timeSource) {
        Device* d = &device;  // the device owns the clients, so it outlives them
        options.timeSource = [d] { return d->engine().timeExact(); };
    }
    auto clients = makeClients(services, options);
    device.setService<IBackend>(std::move(clients.backend));
    device.setService<IRealtime>(std::move(clients.realtime));
    device.setService<IChat>(std::move(clients.chat));
}

}  // namespace ludo::inproc
