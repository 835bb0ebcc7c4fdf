// The server's lifetime: data directory, services, listener, threads, signals, shutdown.
#include "server/net/Server.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>

#include <fcntl.h>
#include <sodium.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <thread>
#include <vector>

#include "base/Log.h"
#include "server/core/Crypto.h"
#include "server/core/Services.h"
#include "server/net/BackendRoutes.h"
#include "server/net/BusBridge.h"
#include "server/net/Listener.h"
#include "server/net/ServerContext.h"
#include "server/net/WorkPool.h"
#include "server/net/WsSession.h"
#include "server/core/OpenStore.h"

namespace ludo::server {

namespace fs = std::filesystem;
namespace asio = boost::asio;

std::optional<std::string> Server::prepareDataDir(const std::string& dataDir) {
    std::error_code ec;
    fs::create_directories(dataDir, ec);
    if (ec) {
        log("Cannot create the data directory " + dataDir + ": " + ec.message());
        return std::nullopt;
    }
    // The store and the outbox hold account data: nobody but the owner reads them.
    ::chmod(dataDir.c_str(), 0700);
    return (fs::path(dataDir) / "ludo.sqlite3").string();
}

std::string Server::loadOrCreateSecretKey(const std::string& dataDir) {
    const std::string path = (fs::path(dataDir) / "secret.key").string();
    if (fs::exists(path)) {
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0 && (st.st_mode & 077) != 0) {
            // Tighten rather than refuse: the key has not been used by us with wider rights.
            log("Secret key file was readable by others; permissions set to owner-only");
            ::chmod(path.c_str(), 0600);
        }
        std::ifstream in(path);
        std::string key;
        std::getline(in, key);
        if (key.size() < 64) {
            log("Secret key file " + path + " is unreadable or too short");
            return {};
        }
        return key;
    }
    if (sodium_init() < 0) return {};
    std::string key = core::randomHex(32);
    // Created with owner-only rights from the start; never briefly readable by others.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0) {
        log("Cannot create the secret key file " + path);
        return {};
    }
    std::string line = key + "\n";
    bool written = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    written = ::fsync(fd) == 0 && written;
    ::close(fd);
    if (!written) {
        log("Cannot write the secret key file " + path);
        return {};
    }
    log("Created secret key file " + path);
    return key;
}

namespace {

// Lobby lists go out at most five times a second; the timer below sends what waited.
constexpr std::int64_t kLobbyListIntervalMs = 200;

core::ServiceSettings serviceSettings(const ServerSettings& s) {
    core::ServiceSettings out;
    out.sessionLifetimeMs = static_cast<std::int64_t>(s.ticketLifetimeSeconds) * 1000;
    out.realtimeTokenLifetimeMs = static_cast<std::int64_t>(s.tokenLifetimeSeconds) * 1000;
    out.maxListedRooms = static_cast<std::size_t>(s.maxRoomsListed);
    out.reconnectGraceMs = static_cast<std::int64_t>(s.reconnectGraceSeconds) * 1000;
    out.roomBacklogEntries = static_cast<std::size_t>(s.roomBacklogEntries);
    out.lobbyListIntervalMs = kLobbyListIntervalMs;
    return out;
}

std::unique_ptr<core::Services> openServices(const ServerSettings& settings) {
    auto storePath = Server::prepareDataDir(settings.dataDir);
    if (!storePath) return nullptr;
    if (Server::loadOrCreateSecretKey(settings.dataDir).empty()) return nullptr;
    try {
        auto store = core::openStore(settings.store.empty() ? *storePath : settings.store,
                                     static_cast<std::size_t>(settings.storePoolSize));
        std::shared_ptr<core::MailOutbox> outbox;
        if (settings.smtpRelay.empty())
            outbox = std::make_shared<core::DirectoryMailOutbox>((fs::path(settings.dataDir) / "outbox").string());
        else
            outbox = std::make_shared<core::SmtpRelayOutbox>(settings.smtpRelay, settings.mailFrom);
        return std::make_unique<core::Services>(std::move(store), std::make_shared<core::SystemClock>(),
                                                std::move(outbox), serviceSettings(settings));
    } catch (const std::exception& e) {
        log(std::string("Cannot open the store: ") + e.what());
        return nullptr;
    }
}

// Descriptors the process needs besides connections: the store and its journal, the outbox, the
// log, the listener, the threads' wake-up descriptors, with room to spare.
constexpr int kReservedDescriptors = 64;

// Raises the soft descriptor limit to the hard one (many connections are the normal case for
// this process) and keeps the connection cap below it, so the server refuses a flood itself
// before the kernel does. False when the limit leaves no room for connections at all.
bool fitConnectionsToDescriptors(ServerSettings& settings) {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return true;
    if (limit.rlim_cur < limit.rlim_max) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
    }
    if (limit.rlim_cur == RLIM_INFINITY) return true;
    const long long room = static_cast<long long>(limit.rlim_cur) - kReservedDescriptors;
    if (room < 1) {
        log("The descriptor limit (" + std::to_string(limit.rlim_cur) + ") leaves no room for connections");
        return false;
    }
    if (settings.maxConnections > room) {
        log("Connection limit lowered from " + std::to_string(settings.maxConnections) + " to " +
            std::to_string(room) + " to stay below the descriptor limit of " + std::to_string(limit.rlim_cur));
        settings.maxConnections = static_cast<int>(room);
    }
    return true;
}

}  // namespace

struct Server::Impl {
    ServerSettings settings;
    std::unique_ptr<core::Services> services;
    std::unique_ptr<BackendRoutes> backend;
    SessionRegistry sessions;
    std::atomic<bool> stopping{false};
    IoPool io;
    std::unique_ptr<WorkPool> pool;
    std::unique_ptr<WorkPool> hashing;
    std::unique_ptr<WorkPool> draws;
    std::unique_ptr<ServerContext> context;
    std::shared_ptr<Listener> listener;
    std::unique_ptr<BusBridge> bus;

    explicit Impl(ServerSettings s) : settings(std::move(s)), io(settings.threads, settings.pinThreads) {}

    void beginShutdown() {
        if (stopping.exchange(true)) return;
        log("Stopping: no new connections, telling connected clients");
        listener->stop();
        for (auto& weak : sessions.snapshot()) {
            if (auto session = weak.lock()) session->shutdown();
        }
        auto timer = std::make_shared<asio::steady_timer>(io.first());
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        waitForSessions(timer, deadline);
    }

    // Polls until every WebSocket has closed (bounded), then lets the threads go.
    void waitForSessions(std::shared_ptr<asio::steady_timer> timer, std::chrono::steady_clock::time_point deadline) {
        if (sessions.size() == 0 || std::chrono::steady_clock::now() >= deadline) {
            io.stop();
            return;
        }
        timer->expires_after(std::chrono::milliseconds(20));
        timer->async_wait([this, timer, deadline](boost::system::error_code) { waitForSessions(timer, deadline); });
    }

    // Seats held after a cut are given up within about a quarter second of their grace.
    void scheduleSeatExpiry(std::shared_ptr<asio::steady_timer> timer) {
        timer->expires_after(std::chrono::milliseconds(250));
        timer->async_wait([this, timer](boost::system::error_code ec) {
            if (ec || stopping) return;
            services->rooms().expireHeldSeats();
            scheduleSeatExpiry(timer);
        });
    }

    void scheduleLobbyLists(std::shared_ptr<asio::steady_timer> timer) {
        timer->expires_after(std::chrono::milliseconds(kLobbyListIntervalMs));
        timer->async_wait([this, timer](boost::system::error_code ec) {
            if (ec || stopping) return;
            services->rooms().flushLobbyLists();
            scheduleLobbyLists(timer);
        });
    }

    void schedulePurge(std::shared_ptr<asio::steady_timer> timer) {
        timer->expires_after(std::chrono::minutes(10));
        timer->async_wait([this, timer](boost::system::error_code ec) {
            if (ec || stopping) return;
            pool->post([this] {
                try {
                    services->purgeExpired();
                } catch (const std::exception& e) {
                    log(std::string("Purge of expired tickets failed: ") + e.what());
                }
            });
            schedulePurge(timer);
        });
    }
};

Server::Server(ServerSettings settings) : impl_(std::make_unique<Impl>(std::move(settings))) {}
Server::~Server() = default;

int Server::run() {
    auto& d = *impl_;
    if (auto problem = validate(d.settings)) {
        log("Bad setting: " + *problem);
        return 2;
    }
    auto address = parseListenAddress(d.settings.listen);
    boost::system::error_code ec;
    auto ip = asio::ip::make_address(address->host, ec);
    if (ec) {
        log("Listen address must be a numeric IP address: " + address->host);
        return 2;
    }
    if (!fitConnectionsToDescriptors(d.settings)) return 1;
    d.services = openServices(d.settings);
    if (!d.services) return 1;
    if (!d.settings.bus.empty()) {
        auto busAddress = bus::parseBusAddress(d.settings.bus);
        if (!busAddress) {
            log("Bad setting: bus address must be redis://host:port[/db] or redis:///path/to/socket");
            return 2;
        }
        const std::string nodeId = d.settings.nodeId.empty() ? "node-" + core::randomHex(6) : d.settings.nodeId;
        try {
            // Without the bus the node cannot reach its players' rooms or friends: the realtime
            // and chat connections close (clients take the connection-lost road) and new ones
            // are refused until it is back; the backend needs only the store and goes on.
            d.bus = std::make_unique<BusBridge>(
                *busAddress, nodeId, d.services->chat(), d.services->rooms(),
                [&d] {
                    // The copies of shared rooms go first: nothing replays onto them any more.
                    d.services->rooms().sharedLost();
                    for (auto& weak : d.sessions.snapshot()) {
                        if (auto session = weak.lock())
                            session->close(websocket::close_code::try_again_later, "shared state lost");
                    }
                },
                nullptr);
        } catch (const bus::BusError& e) {
            log(std::string("Cannot reach the bus: ") + e.what());
            return 1;
        }
        d.services->chat().attachBus(d.bus.get());
        d.services->rooms().attachShared(&d.bus->sharedRooms());
        log("Node " + nodeId + " on the bus");
    }
    d.backend = std::make_unique<BackendRoutes>(*d.services, d.settings);
    auto report = [](const std::string& line) { log(line); };
    d.pool = std::make_unique<WorkPool>("Backend", d.settings.backendThreads, report);
    d.hashing = std::make_unique<WorkPool>("Password", d.settings.hashWorkers, report,
                                           static_cast<std::size_t>(d.settings.hashQueue));
    // Finished matches' draw records go to the players' records on one thread of their own:
    // in order, and never on a network thread.
    d.draws = std::make_unique<WorkPool>("Draws", 1, report);
    d.services->setArchiveRunner([&d](std::function<void()> work) { d.draws->post(std::move(work)); });
    d.context.reset(new ServerContext{
        d.settings,
        std::make_shared<ConnectionLimiter>(d.settings.maxConnectionsPerAddress, d.settings.maxConnections),
        *d.backend, *d.services, d.sessions,
        [&d](std::function<void()> work) { d.pool->post(std::move(work)); },
        [&d](std::function<void()> work) { return d.hashing->tryPost(std::move(work)); },
        [&d] { return d.stopping.load(); }, [&d] { return !d.bus || d.bus->usable(); }});
    d.listener = std::make_shared<Listener>(d.io, *d.context);
    if (!d.listener->open(tcp::endpoint(ip, address->port))) return 1;
    d.listener->run();

    asio::signal_set signals(d.io.first(), SIGTERM, SIGINT);
    signals.async_wait([&d](boost::system::error_code sec, int) {
        if (!sec) d.beginShutdown();
    });
    auto purgeTimer = std::make_shared<asio::steady_timer>(d.io.first());
    d.schedulePurge(purgeTimer);
    auto seatTimer = std::make_shared<asio::steady_timer>(d.io.first());
    d.scheduleSeatExpiry(seatTimer);
    auto lobbyTimer = std::make_shared<asio::steady_timer>(d.io.first());
    d.scheduleLobbyLists(lobbyTimer);

    auto local = d.listener->localEndpoint();
    // Tests and scripts wait for this line; it carries the port actually bound (for port 0).
    std::cout << "LISTENING " << local.address().to_string() << ":" << local.port() << " pid=" << ::getpid()
              << std::endl;
    log("ludo-server serving on " + local.address().to_string() + ":" + std::to_string(local.port()) + " with " +
        std::to_string(d.settings.threads) + " threads, data in " + d.settings.dataDir +
        (d.settings.store.empty() ? std::string(", SQLite store") : ", PostgreSQL store"));

    d.io.run([](const std::string& line) { log(line); });

    // Backend work already started finishes and commits before the store closes.
    d.hashing->join();
    d.pool->join();
    // Records of matches that end from here on are kept at once; those queued are kept first.
    d.services->setArchiveRunner({});
    d.draws->join();
    d.context.reset();
    d.backend.reset();
    if (d.bus) {
        d.services->chat().attachBus(nullptr);
        d.services->rooms().attachShared(nullptr);
    }
    d.bus.reset();  // this node's heartbeat key goes: the others clear its seats at once
    d.services.reset();  // closes the store: everything committed is on disk
    log("Stopped");
    return 0;
}

int addNewsItem(const ServerSettings& settings, const std::string& title, const std::string& body) {
    auto services = openServices(settings);
    if (!services) return 1;
    auto r = services->news().addNews(title, body);
    if (!r) {
        std::cerr << "news add: " << r.error().message << "\n";
        return 1;
    }
    std::cout << "Added news item " << r.value().newsId << "\n";
    return 0;
}

}  // namespace ludo::server
