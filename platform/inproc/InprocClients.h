// The three service clients of one device over shared in-process services:
//
//   inproc::ServicesOptions so;
//   so.timeSource = [&] { return clock.now(); };   // tokens and tickets expire in virtual time
//   inproc::Services services(so);
//   inproc::ClientOptions co;                       // per device
//   co.latency = 0.05; co.jitter = 0.03; co.seed = 7;
//   inproc::install(device, services, co);          // latency follows the device's engine time
//   // or: auto clients = inproc::makeClients(services, co) with co.timeSource set
//
// Latency is counted in the time the device reports (its engine's virtual time), so tests never
// wait on the wall clock. Each client keeps its own in-order queue.
#pragma once

#include <memory>

#include "platform/Backend.h"
#include "platform/Chat.h"
#include "platform/Realtime.h"
#include "platform/engine/Device.h"
#include "platform/DeliveryQueue.h"
#include "platform/inproc/InprocServices.h"

namespace ludo::inproc {

using ClientOptions = ludo::LatencyOptions;

struct DeviceClients {
    std::unique_ptr<IBackend> backend;
    std::unique_ptr<IRealtime> realtime;
    std::unique_ptr<IChat> chat;
};

DeviceClients makeClients(Services& services, const ClientOptions& options = {});

// Installs the three clients as the device's services (polled by it every frame). Without a
// time source in options, latency follows the device's engine time.
void install(Device& device, Services& services, ClientOptions options = {});

}  // namespace ludo::inproc
