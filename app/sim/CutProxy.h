// A loopback TCP proxy between one client and ludo-server that can cut the line, for the tests
// and simulations of a network drop: while cut, every byte either way is dropped, the open
// connections are closed a moment later, and new ones are closed as soon as they arrive;
// restore() lets connections through again. Runs on its own thread; cut() and restore() return
// once the proxy applies them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace ludo::sim {

class CutProxy {
public:
    // Forwards to 127.0.0.1:upstreamPort; listens on a free loopback port. A cut closes the
    // open connections closeAfterMs after it began to drop their bytes.
    explicit CutProxy(int upstreamPort, int closeAfterMs = 200);
    ~CutProxy();

    std::string address() const;
    void cut();
    void restore();

private:
    struct Impl;
    std::shared_ptr<Impl> impl_;
};

}  // namespace ludo::sim
