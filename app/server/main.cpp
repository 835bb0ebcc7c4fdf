// ludo-server: the backend, realtime and chat services on one port.
//
//   ludo-server --listen 127.0.0.1:7780 --data DIR        serve
//   ludo-server --data DIR news add --title T --body B    add a title news item
//
// Every setting also comes from an environment variable (LUDO_LISTEN, LUDO_DATA, ...) and from
// a settings file (--config FILE, INI/TOML "key = value" lines named like the long flags).
// Flags win over the environment, which wins over the file.
#include <CLI/CLI.hpp>

#include <unistd.h>

#include <csignal>
#include <iostream>

#include "base/Log.h"
#include "server/net/LogWriter.h"
#include "server/net/Server.h"

// Turns command line, environment and settings file into one ServerSettings, then either serves or
// adds a single news item. Each option writes straight into that struct during parsing, so the
// steps after it read finished values. Parsing comes first because help and errors end the process
// there, before a log writer or server exists. The signal setting and the log sink follow, so both
// the serving path and the news path run with them in place. The exit status is that of whichever
// path ran.
int main(int argc, char** argv) {
    ludo::server::ServerSettings s;
    CLI::App app{"ludo-server: backend (HTTP), realtime and chat (WebSocket) services on one port"};
    // The default file name is empty, so a settings file is read only when --config names one.
    app.set_config("--config", "", "Settings file (key = value, named like the long flags)");
    // CLI11 keeps a reference to the field, so an option given nowhere leaves the initial value
    // from ServerSettings. capture_default_str copies that value into the help text, which
    // therefore follows a change of the struct.
    app.add_option("--listen", s.listen, "Address and port to listen on; loopback unless opened on purpose")
        ->envname("LUDO_LISTEN")->capture_default_str();
    app.add_option("--data", s.dataDir, "Data directory: SQLite store, mail outbox, secret key file")
        ->envname("LUDO_DATA")->capture_default_str();
    // No default is captured here, since an empty value is itself the choice of SQLite. The news
    // command uses the same setting, so it must name the same store as the running server.
    app.add_option("--store", s.store,
                   "Store: empty for SQLite in the data directory, or a postgresql:// address shared by several nodes")
        ->envname("LUDO_STORE");
    app.add_option("--store-pool", s.storePoolSize, "PostgreSQL connections this node keeps open at most")
        ->envname("LUDO_STORE_POOL")->capture_default_str();
    app.add_option("--bus", s.bus,
                   "Bus shared by several nodes: a redis:// address (rooms, presence, node liveness); empty for one node")
        ->envname("LUDO_BUS");
    app.add_option("--node-id", s.nodeId, "This node's name on the bus; empty for a random one at each start")
        ->envname("LUDO_NODE_ID");
    app.add_option("--threads", s.threads, "Network threads")->envname("LUDO_THREADS")->capture_default_str();
    // An option rather than a flag: it takes a value, so the command line can turn it off as well
    // as on.
    app.add_option("--pin-threads", s.pinThreads,
                   "Each network thread on a core of its own (when the process may use enough cores)")
        ->envname("LUDO_PIN_THREADS")->capture_default_str();
    app.add_option("--backend-threads", s.backendThreads, "Threads running backend requests (store work)")
        ->envname("LUDO_BACKEND_THREADS")->capture_default_str();
    app.add_option("--ticket-lifetime", s.ticketLifetimeSeconds, "Backend session ticket lifetime, seconds")
        ->envname("LUDO_TICKET_LIFETIME")->capture_default_str();
    app.add_option("--token-lifetime", s.tokenLifetimeSeconds, "Realtime/chat token lifetime, seconds")
        ->envname("LUDO_TOKEN_LIFETIME")->capture_default_str();
    app.add_option("--max-body", s.maxBodyBytes, "Largest HTTP request body, bytes")
        ->envname("LUDO_MAX_BODY")->capture_default_str();
    app.add_option("--max-header", s.maxHeaderBytes, "Largest HTTP request header block, bytes")
        ->envname("LUDO_MAX_HEADER")->capture_default_str();
    app.add_option("--max-message", s.maxMessageBytes, "Largest WebSocket message, bytes")
        ->envname("LUDO_MAX_MESSAGE")->capture_default_str();
    // Works beside --max-queued-bytes: many small messages reach this count first, a few large
    // ones reach the byte limit first.
    app.add_option("--max-queued", s.maxQueuedMessages, "Outgoing messages queued for one client before it is dropped")
        ->envname("LUDO_MAX_QUEUED")->capture_default_str();
    app.add_option("--max-connections-per-address", s.maxConnectionsPerAddress, "Open connections from one address")
        ->envname("LUDO_MAX_CONNECTIONS_PER_ADDRESS")->capture_default_str();
    app.add_option("--requests-per-second", s.requestsPerSecond, "Sustained requests per session per second")
        ->envname("LUDO_REQUESTS_PER_SECOND")->capture_default_str();
    app.add_option("--request-burst", s.requestBurst, "Requests a session may send in a burst above the rate")
        ->envname("LUDO_REQUEST_BURST")->capture_default_str();
    app.add_option("--handshake-timeout", s.handshakeTimeoutSeconds, "Seconds for a request or WebSocket hello")
        ->envname("LUDO_HANDSHAKE_TIMEOUT")->capture_default_str();
    app.add_option("--idle-timeout", s.idleTimeoutSeconds, "Seconds of silence before a WebSocket is closed")
        ->envname("LUDO_IDLE_TIMEOUT")->capture_default_str();
    app.add_option("--max-rooms-listed", s.maxRoomsListed, "Rooms in one lobby listing")
        ->envname("LUDO_MAX_ROOMS_LISTED")->capture_default_str();
    app.add_option("--reconnect-grace", s.reconnectGraceSeconds,
                   "Seconds a player cut off without a goodbye keeps his seat to rejoin (0: he leaves at once)")
        ->envname("LUDO_RECONNECT_GRACE")->capture_default_str();
    // Goes with the grace above: the entries serve a player whose seat is still held when he
    // returns.
    app.add_option("--room-backlog", s.roomBacklogEntries,
                   "Last entries of each room's stream kept for a player who rejoins after a cut")
        ->envname("LUDO_ROOM_BACKLOG")->capture_default_str();
    app.add_option("--max-queued-bytes", s.maxQueuedBytes, "Outgoing bytes queued for one client before it is dropped")
        ->envname("LUDO_MAX_QUEUED_BYTES")->capture_default_str();
    app.add_option("--max-connections", s.maxConnections,
                   "Open connections in all (lowered to stay below the descriptor limit)")
        ->envname("LUDO_MAX_CONNECTIONS")->capture_default_str();
    app.add_option("--logins-per-minute", s.loginsPerMinute, "Login and registration requests per address per minute")
        ->envname("LUDO_LOGINS_PER_MINUTE")->capture_default_str();
    app.add_option("--new-accounts-per-minute", s.newAccountsPerMinute, "Accounts created per address per minute")
        ->envname("LUDO_NEW_ACCOUNTS_PER_MINUTE")->capture_default_str();
    app.add_option("--recoveries-per-minute", s.recoveriesPerMinute, "Recovery mails asked for per address per minute")
        ->envname("LUDO_RECOVERIES_PER_MINUTE")->capture_default_str();
    // Counted by account, so requests for one account coming from many addresses share this limit,
    // which the per-address count above cannot do.
    app.add_option("--recoveries-per-account-per-hour", s.recoveriesPerAccountPerHour,
                   "Recovery mails to one account per hour")
        ->envname("LUDO_RECOVERIES_PER_ACCOUNT_PER_HOUR")->capture_default_str();
    app.add_option("--password-guesses-per-minute", s.passwordGuessesPerMinute,
                   "Failed password checks per account per minute")
        ->envname("LUDO_PASSWORD_GUESSES_PER_MINUTE")->capture_default_str();
    app.add_option("--hash-workers", s.hashWorkers, "Threads that check and hash passwords")
        ->envname("LUDO_HASH_WORKERS")->capture_default_str();
    app.add_option("--hash-queue", s.hashQueue, "Password requests that may wait for those threads")
        ->envname("LUDO_HASH_QUEUE")->capture_default_str();
    // Like the store, it shows no default: leaving it unset selects the outbox folder.
    app.add_option("--smtp-relay", s.smtpRelay, "SMTP relay for recovery mail (smtp://host:port); unset: the outbox folder")
        ->envname("LUDO_SMTP_RELAY");
    app.add_option("--mail-from", s.mailFrom, "Sender address of recovery mail")
        ->envname("LUDO_MAIL_FROM")->capture_default_str();

    // The app itself requires no subcommand, so a plain call serves. The settings belong to the
    // parent command and go before "news", as in the usage above.
    auto* news = app.add_subcommand("news", "Title news");
    auto* newsAdd = news->add_subcommand("add", "Add a title news item to the store (--store, or that of --data)");
    // Parsing writes into these two through references, so they have to live in main beyond the
    // option setup.
    std::string title;
    std::string body;
    newsAdd->add_option("--title", title, "Title")->required();
    newsAdd->add_option("--body", body, "Body: text, then ';' and a picture address")->required();
    // A bare "news" is a usage error instead of falling through to starting the server.
    news->require_subcommand(1);

    // The macro returns from main with CLI11's own exit code on a bad argument, and also after
    // printing help.
    CLI11_PARSE(app, argc, argv);
    // A reader that went away must not kill the server through a write on a closed pipe.
    std::signal(SIGPIPE, SIG_IGN);

    // The server's log goes to standard error, always, through one writer.
    ludo::server::LogWriter writer(STDERR_FILENO);
    // The sink's callback holds a reference to the writer. Declared after it, the sink is
    // destroyed first, so keep this order.
    ludo::LogSink sink([&writer](std::string_view line) { writer.write(line); });

    // The subcommand converts to true only when it was given. Returning here means no Server is
    // built and no port is opened for a news item.
    if (*newsAdd) return ludo::server::addNewsItem(s, title, body);
    // The temporary Server lives until run() returns, and the writer and sink outlive it, so its
    // last log lines still have somewhere to go.
    return ludo::server::Server(s).run();
}
