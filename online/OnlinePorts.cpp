// The device's registrations of higher screens.
#include "online/OnlinePorts.h"

#include "platform/engine/Device.h"

namespace ludo {

OnlinePorts& OnlinePorts::current() { return Device::current().single<OnlinePorts>(); }

}  // namespace ludo
