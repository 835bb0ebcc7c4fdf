// Several nodes on one PostgreSQL and one Redis, started in that order.
#include "tests/support/Deployment.h"

namespace ludo::nettest {

// Brings up the engines first and the nodes last, because each node's arguments carry the
// addresses that the running engines supply. The first failure ends start() with its reason copied
// into error_; what already runs stays up until destruction. Members go in reverse order of
// declaration, so the nodes end before the engines they use.
Deployment::Deployment(Options options)
    : options_(std::move(options)), postgres_(testsupport::PostgresServer::Options{options_.fsync}) {}

std::optional<std::string> Deployment::unavailable(bool bus) {
    if (auto why = testsupport::PostgresServer::unavailable()) return why;
    if (bus) return testsupport::RedisServer::unavailable();
    return std::nullopt;
}

bool Deployment::start() {
    if (!postgres_.start()) {
        error_ = postgres_.error();
        return false;
    }
    store_ = postgres_.createDatabase("ludo");
    if (store_.empty()) {
        error_ = postgres_.error();
        return false;
    }
    if (options_.bus && !redis_.start()) {
        error_ = redis_.error();
        return false;
    }
    for (int n = 0; n < options_.nodes; ++n) {
        std::vector<std::string> args = options_.nodeArgs;
        args.insert(args.end(), {"--store", store_});
        // Node ids follow the index: with nodes = 2 they are n0 and n1, matching node(0) and
        // node(1).
        if (options_.bus) args.insert(args.end(), {"--bus", redis_.uri(), "--node-id", "n" + std::to_string(n)});
        nodes_.push_back(std::make_unique<ServerProcess>(std::move(args)));
        if (!nodes_.back()->start()) {
            error_ = "node " + std::to_string(n) + " did not start (its log is on standard error)";
            return false;
        }
    }
    return true;
}

std::vector<std::string> Deployment::addresses() const {
    std::vector<std::string> all;
    for (const auto& node : nodes_) all.push_back(node->address());
    return all;
}

}  // namespace ludo::nettest
