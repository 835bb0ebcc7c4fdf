// ludo-sim: headless whole matches on the in-process services in virtual time.
//
//   ludo-sim --matches N --seed S --mode Classic|Master|Quick --seats 2|4 --humans H
//            --latency-ms L --jitter-ms J --leave-rate P [--step SECONDS] [--road]
//            [--net [--server HOST:PORT]]
//   ludo-sim --replay FILE
//   ludo-sim --verify FILE
//
// With --net the devices use the network clients against a real ludo-server: the one given by
// --server, or one started here on a free loopback port with a temporary data directory. The
// emulated latency is applied on receipt in each device's virtual time, on top of the real
// network; before virtual time moves on after a message was sent, the wire is given time to
// settle, so the real network's own delays stay small against the emulated ones.
//
// The first form prints one JSON line per match and a summary line; the second plays one
// scripted match and prints one JSON line per action; the third recomputes every die of a saved
// draw record (from --records DIR, or a player's kept match) and says whether it checks out. With --road each match starts as players
// start one (guest login, matchmaking, bot fill-in) instead of from a seeded shared state.
#include <CLI/CLI.hpp>
#include <chrono>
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
    std::string recordsDir;
    bool uncheckedDevice = false;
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
    app.add_option("--server", server, "host:port of the ludo-server for --net (default: start one)");
    app.add_option("--verify", verifyFile, "recompute the dice of a saved draw record (JSON file)");
    app.add_option("--records", recordsDir, "write each match's draw record to DIR/match-SEED.json");
    app.add_flag("--unchecked-device", uncheckedDevice,
                 "the last person's device does not know checked dice: the room plays as before");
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

    std::unique_ptr<ludo::LudoServerProcess> ownServer;
    if (net && server.empty()) {
        // The server binary sits beside this one in the build.
        char self[4096] = {};
        ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
        std::filesystem::path dir = n > 0 ? std::filesystem::path(std::string(self, n)).parent_path() : ".";
        ownServer = ludo::sim::startSimServer((dir / "ludo-server").string());
        if (!ownServer) return 1;
        server = ownServer->address();
    }
    if (net) o.server = server;

    ludo::headless::VirtualClock clock;
    ludo::inproc::ServicesOptions so;
    so.timeSource = [&clock] { return clock.now(); };
    ludo::inproc::Services services(so);
    int diverged = 0, unfinished = 0, checked = 0, unverified = 0;
    if (!recordsDir.empty()) std::filesystem::create_directories(recordsDir);
    const auto started = std::chrono::steady_clock::now();
    for (int m = 0; m < matches; ++m) {
        auto r = ludo::sim::playMatch(o, seed + static_cast<std::uint64_t>(m), services, clock);
        if (!r.consistent) ++diverged;
        if (!r.finished) ++unfinished;
        if (r.drawsChecked) ++checked;
        if (r.drawsChecked && !r.drawsVerified) ++unverified;
        if (!recordsDir.empty() && !r.drawRecord.empty())
            std::ofstream(recordsDir + "/match-" + std::to_string(r.seed) + ".json") << r.drawRecord << '\n';
        std::cout << ludo::sim::toJsonLine(r) << '\n';
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    nlohmann::ordered_json summary;
    summary["matches"] = matches;
    summary["diverged"] = diverged;
    summary["unfinished"] = unfinished;
    summary["checked_dice"] = checked;
    summary["draws_unverified"] = unverified;
    summary["matches_per_second"] = std::round((wall > 0 ? matches / wall : 0) * 10.0) / 10.0;
    std::cout << summary.dump() << std::endl;
    return diverged == 0 && unverified == 0 ? 0 : 3;
}
