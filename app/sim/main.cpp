// ludo-sim: headless whole matches on the in-process services in virtual time.
//
//   ludo-sim --matches N --seed S --mode Classic|Master|Quick --seats 2|4 --humans H
//            --latency-ms L --jitter-ms J --leave-rate P [--step SECONDS] [--road]
//            [--net [--server HOST:PORT[,HOST:PORT...]] [--nodes N --store URI --bus URI] [--jobs J]
//                   [--drop-rate P --drop-seconds S]]
//   ludo-sim --replay FILE
//   ludo-sim --verify FILE
//
// With --net the devices use the network clients against a real ludo-server: the one given by
// --server, or one started here on a free loopback port with a temporary data directory (or N
// nodes on one shared store and bus; the devices of each match are spread over the nodes). The
// emulated latency is applied on receipt in each device's virtual time, on top of the real
// network; before virtual time moves on after a message was sent, the wire is given time to
// settle, so the real network's own delays stay small against the emulated ones. --jobs plays
// the matches in that many processes at once against the same servers; the lines still come
// out in match order. With --drop-rate, a person's line is cut by a proxy for S seconds of game
// time at a random turn; during the cut virtual time keeps pace with the wall clock (20 game
// seconds to one), and the servers started here hold a seat for one second, the usual 20 s of
// game time.
//
// The first form prints one JSON line per match and a summary line; the second plays one
// scripted match and prints one JSON line per action; the third recomputes every die of a saved
// draw record (from --records DIR, or a player's kept match) and says whether it checks out. With --road each match starts as players
// start one (guest login, matchmaking, bot fill-in) instead of from a seeded shared state.
#include <CLI/CLI.hpp>
#include <poll.h>
#include <sys/wait.h>

#include <chrono>
#include <map>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>
#include <unistd.h>

#include "app/sim/SeededRandomBytes.h"
#include "app/sim/SimMatch.h"
#include "app/sim/SimReplay.h"
#include "app/sim/SimServer.h"
#include "app/sim/SimVerify.h"
#include "config/MyGameType.h"

namespace {

struct Tally {
    int matches = 0;
    int diverged = 0;
    int unfinished = 0;
    std::vector<std::uint64_t> stalled;  // seeds of the matches stopped for making no progress
    int checked = 0;     // matches played with checked dice
    int unverified = 0;  // ... whose draw record did not verify
    int dropped = 0;     // matches in which a person's line was cut
    int droppedLeft = 0;  // ... and his device left the match
    void add(const nlohmann::json& line) {
        ++matches;
        if (line.contains("dropped")) ++dropped;
        if (line.value("dropped_left", false)) ++droppedLeft;
        if (!line.value("consistent", false)) ++diverged;
        if (!line.value("finished", true)) ++unfinished;
        if (line.value("stalled", false)) stalled.push_back(line["seed"].get<std::uint64_t>());
        const auto draws = line.value("draws", nlohmann::json::object());
        if (draws.value("checked", false)) {
            ++checked;
            if (!draws.value("verified", false)) ++unverified;
        }
    }
};

// Where a run writes more than its lines, when asked: each match's draw record, and the device
// logs of the matches that went wrong.
struct OutputDirs {
    std::string records;
    std::string logs;
};

// Plays matches first, first + stride, ... below `count` (seed + index each), one line each.
// With a records directory, each match's draw record goes to DIR/match-SEED.json; with a logs
// directory, the device logs of a diverged or unfinished match to DIR/match-SEED.log.
void playSlice(const ludo::sim::MatchOptions& o, std::uint64_t seed, int first, int stride, int count,
               const OutputDirs& dirs, std::ostream& out, Tally& tally) {
    ludo::headless::VirtualClock clock;
    ludo::inproc::ServicesOptions so;
    so.timeSource = [&clock] { return clock.now(); };
    ludo::inproc::Services services(so);
    for (int m = first; m < count; m += stride) {
        auto r = ludo::sim::playMatch(o, seed + static_cast<std::uint64_t>(m), services, clock);
        if (!dirs.records.empty() && !r.drawRecord.empty())
            std::ofstream(dirs.records + "/match-" + std::to_string(r.seed) + ".json") << r.drawRecord << '\n';
        if (!dirs.logs.empty() && !r.deviceLog.empty())
            std::ofstream(dirs.logs + "/match-" + std::to_string(r.seed) + ".log") << r.deviceLog;
        const auto line = ludo::sim::toJsonLine(r);
        tally.add(nlohmann::json::parse(line));
        out << line << std::endl;
    }
}

// Writes what it is given to a pipe at every flush.
struct PipeBuffer : std::streambuf {
    explicit PipeBuffer(int f) : fd(f) {}
    int overflow(int c) override {
        if (c != EOF) pending.push_back(static_cast<char>(c));
        return c;
    }
    int sync() override {
        std::size_t done = 0;
        while (done < pending.size()) {
            const ssize_t n = ::write(fd, pending.data() + done, pending.size() - done);
            if (n <= 0) return -1;
            done += static_cast<std::size_t>(n);
        }
        pending.clear();
        return 0;
    }
    int fd;
    std::string pending;
};

// Each job in a process of its own, forked before anything opens a connection or starts a
// thread; their lines are printed in match order as they come in.
// jobServers, when not empty, gives each job the server it plays against.
bool playInJobs(ludo::sim::MatchOptions o, std::uint64_t seed, int matches, int jobs,
                const std::vector<std::string>& jobServers, const OutputDirs& dirs, Tally& tally) {
    std::vector<pid_t> children;
    std::vector<pollfd> pipes;
    std::cout.flush();
    for (int k = 0; k < jobs; ++k) {
        int fds[2];
        if (::pipe(fds) != 0) return false;
        const pid_t pid = ::fork();
        if (pid < 0) return false;
        if (pid == 0) {
            ::close(fds[0]);
            for (auto& p : pipes) ::close(p.fd);
            Tally mine;
            if (!jobServers.empty()) o.server = jobServers[static_cast<std::size_t>(k)];
            PipeBuffer buffer(fds[1]);
            std::ostream out(&buffer);
            playSlice(o, seed, k, jobs, matches, dirs, out, mine);
            out.flush();
            // Not exit(): the objects of the parent (the server it started) are not this process's.
            ::_exit(0);
        }
        ::close(fds[1]);
        children.push_back(pid);
        pipes.push_back(pollfd{fds[0], POLLIN, 0});
    }
    std::vector<std::string> partial(pipes.size());
    std::map<std::uint64_t, std::string> waiting;  // by match index, until the ones before are out
    std::uint64_t nextOut = 0;
    for (std::size_t open = pipes.size(); open > 0;) {
        if (::poll(pipes.data(), pipes.size(), -1) < 0) break;
        for (std::size_t k = 0; k < pipes.size(); ++k) {
            if (pipes[k].fd < 0 || !(pipes[k].revents & (POLLIN | POLLHUP))) continue;
            char chunk[65536];
            const ssize_t n = ::read(pipes[k].fd, chunk, sizeof chunk);
            if (n <= 0) {
                ::close(pipes[k].fd);
                pipes[k].fd = -1;  // poll skips it from now on
                --open;
                continue;
            }
            partial[k].append(chunk, static_cast<std::size_t>(n));
            for (auto eol = partial[k].find('\n'); eol != std::string::npos; eol = partial[k].find('\n')) {
                std::string line = partial[k].substr(0, eol);
                partial[k].erase(0, eol + 1);
                const auto j = nlohmann::json::parse(line, nullptr, false);
                if (j.is_discarded() || !j.contains("seed")) continue;
                tally.add(j);
                waiting[j["seed"].get<std::uint64_t>() - seed] = std::move(line);
            }
            for (auto it = waiting.find(nextOut); it != waiting.end(); it = waiting.find(++nextOut)) {
                std::cout << it->second << '\n';
                waiting.erase(it);
            }
        }
    }
    for (auto& [index, line] : waiting) std::cout << line << '\n';
    bool ok = true;
    for (pid_t pid : children) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        ok = ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (!ludo::sim::useSeededRandomBytes()) {
        std::cerr << "cannot set up the seeded random source\n";
        return 2;
    }
    CLI::App app{"Headless Ludo matches on the in-process services, in virtual time"};
    int matches = 1;
    std::uint64_t seed = 1;
    std::string mode = "Classic";
    int seats = 4;
    int humans = 2;
    double latencyMs = 50;
    double jitterMs = 20;
    double leaveRate = 0;
    float step = 0.1f;
    std::string replay;
    bool road = false;
    bool net = false;
    std::string server;
    std::string verifyFile;
    OutputDirs dirs;
    bool uncheckedDevice = false;
    int jobs = 1;
    double dropRate = 0;
    double dropSeconds = 5;
    app.add_option("--matches", matches, "number of matches")->check(CLI::PositiveNumber);
    app.add_option("--seed", seed, "seed of the first match; match k uses seed + k");
    app.add_option("--mode", mode, "rule variant")->check(CLI::IsMember({"Classic", "Master", "Quick"}));
    app.add_option("--seats", seats, "players per match")->check(CLI::IsMember({2, 4}));
    app.add_option("--humans", humans, "seats played by people, each on its own device")->check(CLI::Range(1, 4));
    app.add_option("--latency-ms", latencyMs, "delivery delay of every message")->check(CLI::NonNegativeNumber);
    app.add_option("--jitter-ms", jitterMs, "extra random delay per message, order kept")->check(CLI::NonNegativeNumber);
    app.add_option("--leave-rate", leaveRate, "chance per match that one person leaves at a random turn")
        ->check(CLI::Range(0.0, 1.0));
    app.add_option("--step", step, "frame step in seconds of virtual time")->check(CLI::Range(0.005, 0.5));
    app.add_flag("--road", road, "start each match through guest login, matchmaking and bot fill-in");
    app.add_option("--replay", replay, "play one scripted match from a JSON file");
    app.add_flag("--net", net, "play over the network clients against a real ludo-server");
    app.add_option("--server", server,
                   "host:port of the ludo-server for --net, or several nodes' comma-separated, over which the "
                   "devices are spread (default: start them)");
    int nodes = 1;
    std::string store;
    std::string bus;
    app.add_option("--nodes", nodes, "ludo-server nodes to start for --net, the devices spread over them")
        ->check(CLI::Range(1, 16));
    app.add_option("--store", store, "the nodes' shared store (postgresql://...), needed with --nodes above 1");
    app.add_option("--bus", bus, "the nodes' shared bus (redis://...), needed with --nodes above 1");
    app.add_option("--verify", verifyFile, "recompute the dice of a saved draw record (JSON file)");
    app.add_option("--records", dirs.records, "write each match's draw record to DIR/match-SEED.json");
    app.add_option("--logs", dirs.logs,
                   "write every device's log of each diverged or unfinished match, with game time, to DIR/match-SEED.log");
    app.add_flag("--unchecked-device", uncheckedDevice,
                 "the last person's device does not know checked dice: the room plays as before");
    app.add_option("--drop-rate", dropRate, "with --net: chance per match that one person's connection is cut at a random turn")
        ->check(CLI::Range(0.0, 1.0));
    app.add_option("--drop-seconds", dropSeconds, "with --net: how long the cut lasts, in game seconds")
        ->check(CLI::Range(0.0, 600.0));
    app.add_option("--jobs", jobs, "with --net: processes playing matches at once against the same servers")
        ->check(CLI::Range(1, 64));
    CLI11_PARSE(app, argc, argv);

    if (!verifyFile.empty()) return ludo::sim::verifyRecordFile(verifyFile, std::cout);

    if (!replay.empty()) {
        std::ifstream in(replay);
        if (!in) {
            std::cout << nlohmann::json{{"error", "cannot read " + replay}}.dump() << '\n';
            return 1;
        }
        std::stringstream text;
        text << in.rdbuf();
        return ludo::sim::runReplay(text.str(), std::cout) ? 0 : 1;
    }
    if (humans > seats) {
        std::cerr << "--humans cannot exceed --seats\n";
        return 2;
    }
    // In process a match's line follows from its seed and the matches before it in the same
    // process, so only the network's runs, which promise no fixed lines, are shared out.
    if (dropRate > 0 && !net) {
        std::cerr << "--drop-rate needs --net: only the network clients can lose their line\n";
        return 2;
    }
    if (jobs > 1 && !net) {
        std::cerr << "--jobs needs --net\n";
        return 2;
    }

    ludo::sim::MatchOptions o;
    o.mode = *ludo::parseGameMode(mode);
    o.seats = seats;
    o.humans = humans;
    o.latency = latencyMs / 1000.0;
    o.jitter = jitterMs / 1000.0;
    o.leaveRate = leaveRate;
    o.step = step;
    o.road = road;
    o.uncheckedDevice = uncheckedDevice;
    o.dropRate = dropRate;
    o.dropSeconds = dropSeconds;
    o.keepDeviceLogs = !dirs.logs.empty();
    o.keepDrawRecord = !dirs.records.empty();

    jobs = std::min(jobs, matches);
    // On the road every match asks for a quick match at the same kind of table: jobs sharing
    // one lobby would seat one job's people at another's table. Each job then gets a server
    // of its own, which only the single-node servers started here allow.
    const bool serverPerJob = road && jobs > 1;
    if (serverPerJob && (!server.empty() || nodes > 1)) {
        std::cerr << "--road with --jobs needs the servers started here, one node each: jobs sharing a lobby "
                     "would meet at each other's tables\n";
        return 2;
    }
    std::vector<std::unique_ptr<ludo::LudoServerProcess>> ownServers;
    std::vector<std::string> jobServers;
    if (net && server.empty()) {
        if (nodes > 1 && (store.empty() || bus.empty())) {
            std::cerr << "--nodes above 1 needs --store and --bus: the nodes share them\n";
            return 2;
        }
        // The server binary sits beside this one in the build.
        char self[4096] = {};
        ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
        std::filesystem::path dir = n > 0 ? std::filesystem::path(std::string(self, n)).parent_path() : ".";
        for (int k = 0; k < nodes; ++k) {
            std::vector<std::string> extra;
            if (!store.empty()) extra.insert(extra.end(), {"--store", store});
            if (!bus.empty()) extra.insert(extra.end(), {"--bus", bus, "--node-id", "sim" + std::to_string(k)});
            // Cuts run virtual time at a fixed pace against the wall clock; the grace (wall
            // time) is scaled to match: 20 s of game time are one second of the server's.
            if (dropRate > 0) extra.insert(extra.end(), {"--reconnect-grace", "1"});
            ownServers.push_back(ludo::sim::startSimServer((dir / "ludo-server").string(), extra));
            if (!ownServers.back()) return 1;
            server += (k == 0 ? "" : ",") + ownServers.back()->address();
        }
        for (int k = 1; serverPerJob && k < jobs; ++k) {
            ownServers.push_back(ludo::sim::startSimServer((dir / "ludo-server").string(), {}));
            if (!ownServers.back()) return 1;
        }
        if (serverPerJob)
            for (auto& s : ownServers) jobServers.push_back(s->address());
    }
    if (net) o.server = server;

    if (!dirs.records.empty()) std::filesystem::create_directories(dirs.records);
    if (!dirs.logs.empty()) std::filesystem::create_directories(dirs.logs);
    Tally tally;
    const auto started = std::chrono::steady_clock::now();
    if (jobs > 1) {
        if (!playInJobs(o, seed, matches, jobs, jobServers, dirs, tally)) {
            std::cerr << "a job of ludo-sim failed\n";
            return 1;
        }
    } else {
        playSlice(o, seed, 0, 1, matches, dirs, std::cout, tally);
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    nlohmann::ordered_json summary;
    summary["matches"] = tally.matches;
    summary["diverged"] = tally.diverged;
    summary["unfinished"] = tally.unfinished;
    summary["stalled"] = tally.stalled.size();
    if (!tally.stalled.empty()) summary["stalled_seeds"] = tally.stalled;
    summary["checked_dice"] = tally.checked;
    summary["draws_unverified"] = tally.unverified;
    if (dropRate > 0) {
        summary["dropped"] = tally.dropped;
        summary["dropped_left"] = tally.droppedLeft;
    }
    summary["matches_per_second"] = std::round((wall > 0 ? tally.matches / wall : 0) * 10.0) / 10.0;
    std::cout << summary.dump() << std::endl;
    return tally.diverged == 0 && tally.unverified == 0 ? 0 : 3;
}
