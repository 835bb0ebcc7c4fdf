// The ludo-sim command as its users run it: scripted replays checked against the rules, and
// whole random matches that must agree across devices and repeat exactly for the same seed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Json = nlohmann::json;

std::filesystem::path simBinary() {
    const char* dir = std::getenv("LUDO_BUILD_DIR");
    return std::filesystem::path(dir ? dir : ".") / "app" / "ludo-sim";
}

std::vector<Json> runSim(const std::string& args) {
    const auto bin = simBinary();
    EXPECT_TRUE(std::filesystem::exists(bin)) << bin << " is missing: build the ludo-sim target";
    std::vector<Json> lines;
    FILE* pipe = popen((bin.string() + " " + args + " 2>&1").c_str(), "r");
    if (!pipe) return lines;
    std::string out;
    char buf[4096];
    while (std::fgets(buf, sizeof buf, pipe)) out += buf;
    pclose(pipe);
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        auto j = Json::parse(line, nullptr, false);
        EXPECT_FALSE(j.is_discarded()) << "not JSON: " << line;
        if (!j.is_discarded()) lines.push_back(j);
    }
    return lines;
}

std::vector<Json> replay(const std::string& name, const Json& file) {
    auto path = std::filesystem::temp_directory_path() / ("ludo-sim-" + name + ".json");
    std::ofstream(path) << file.dump();
    return runSim("--replay " + path.string());
}

using Positions = std::vector<std::vector<int>>;

}  // namespace

TEST(LudoSimReplay, ASixLeavesTheBaseAndGrantsAnotherRoll) {
    auto out = replay("six", {{"mode", "Classic"}, {"seats", 2}, {"first", 0},
                              {"actions", {{{"pawn", 0}}, {{"roll", 6}}, {{"pawn", 2}}, {{"roll", 3}}, {{"roll", 7}}}}});
    ASSERT_EQ(out.size(), 5u);
    EXPECT_TRUE(out[0].contains("error"));  // no pawn can be pressed before a roll
    EXPECT_EQ(out[1]["highlighted"][0], Json::array({true, true, true, true}));
    EXPECT_EQ(out[1]["highlighted"][1], Json::array({false, false, false, false}));
    EXPECT_EQ(out[2]["positions"], Json(Positions{{-1, -1, 0, -1}, {-1, -1, -1, -1}}));
    EXPECT_EQ(out[2]["current"], 0);
    // A 3 with one pawn out moves it at once, and the turn passes.
    EXPECT_EQ(out[3]["positions"], Json(Positions{{-1, -1, 3, -1}, {-1, -1, -1, -1}}));
    EXPECT_EQ(out[3]["current"], 1);
    EXPECT_TRUE(out[4].contains("error"));
    for (int i : {1, 2, 3}) EXPECT_EQ(out[i]["consistent"], true);
}

TEST(LudoSimReplay, CapturesJointsAndExactHomeLanding) {
    struct Case {
        const char* name;
        Json file;
        Positions expected;
        int current;
        std::vector<bool> canEnterHome;
    };
    // Two seats sit opposite: the opponent's route position q is track square q + 26 of ours.
    const std::vector<Case> cases = {
        {"capture", {{"mode", "Classic"}, {"seats", 2}, {"first", 0},
                     {"positions", Positions{{2, -1, -1, -1}, {31, -1, -1, -1}}}, {"actions", {{{"roll", 3}}}}},
         {{5, -1, -1, -1}, {-1, -1, -1, -1}}, 0, {true, false}},
        {"two-safe", {{"mode", "Classic"}, {"seats", 2}, {"first", 0},
                      {"positions", Positions{{2, -1, -1, -1}, {31, 31, -1, -1}}}, {"actions", {{{"roll", 3}}}}},
         {{5, -1, -1, -1}, {31, 31, -1, -1}}, 1, {false, false}},
        {"blockade", {{"mode", "Master"}, {"seats", 2}, {"first", 0},
                      {"positions", Positions{{2, -1, -1, -1}, {31, 31, -1, -1}}}, {"actions", {{{"roll", 3}}}}},
         {{2, -1, -1, -1}, {31, 31, -1, -1}}, 1, {false, false}},
        {"overshoot", {{"mode", "Classic"}, {"seats", 2}, {"first", 0},
                       {"positions", Positions{{54, -1, -1, -1}, {-1, -1, -1, -1}}}, {"actions", {{{"roll", 3}}}}},
         {{54, -1, -1, -1}, {-1, -1, -1, -1}}, 1, {false, false}},
        {"home", {{"mode", "Classic"}, {"seats", 2}, {"first", 0},
                  {"positions", Positions{{54, -1, -1, -1}, {-1, -1, -1, -1}}}, {"actions", {{{"roll", 2}}}}},
         {{56, -1, -1, -1}, {-1, -1, -1, -1}}, 0, {false, false}},
    };
    for (const auto& c : cases) {
        auto out = replay(c.name, c.file);
        ASSERT_EQ(out.size(), 1u) << c.name;
        EXPECT_EQ(out[0]["positions"], Json(c.expected)) << c.name;
        EXPECT_EQ(out[0]["current"], c.current) << c.name;
        EXPECT_EQ(out[0]["canEnterHome"], Json(c.canEnterHome)) << c.name;
        EXPECT_EQ(out[0]["consistent"], true) << c.name;
    }
}

TEST(LudoSimReplay, ALeavingOpponentEndsTheMatch) {
    auto out = replay("leave", {{"mode", "Master"}, {"seats", 4}, {"first", 1},
                                {"positions", Positions{{-1, -1, -1, -1}, {10, 10, -1, -1}, {-1, -1, -1, -1}, {-1, -1, -1, -1}}},
                                {"actions", {{{"leave", 1}}, {{"leave", 1}}, {{"leave", 2}}, {{"leave", 3}}}}});
    ASSERT_EQ(out.size(), 4u);
    // The current player leaves: his pawns go and the turn passes on.
    EXPECT_EQ(out[0]["joined"][1], Json::array({false, false, false, false}));
    EXPECT_EQ(out[0]["positions"][1], Json::array({-1, -1, -1, -1}));
    EXPECT_EQ(out[0]["current"], 2);
    EXPECT_TRUE(out[1].contains("error"));
    EXPECT_EQ(out[3]["placings"], Json::array({0}));
}

TEST(LudoSim, MatchesAgreeAcrossDevicesAndRepeatForTheSameSeed) {
    const std::string args = "--matches 6 --seed 21 --mode Quick --seats 4 --humans 3 --latency-ms 90 --jitter-ms 70 --leave-rate 0.5";
    auto first = runSim(args);
    auto second = runSim(args);
    ASSERT_EQ(first.size(), 7u);
    ASSERT_EQ(second.size(), 7u);
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(first[i], second[i]);
        EXPECT_EQ(first[i]["consistent"], true) << first[i].dump();
        for (const char* key : {"seed", "mode", "seats", "placings", "turns", "rolls", "captures", "game_seconds"})
            EXPECT_TRUE(first[i].contains(key)) << key;
    }
    EXPECT_EQ(first[6]["matches"], 6);
    EXPECT_EQ(first[6]["diverged"], 0);
    EXPECT_TRUE(first[6].contains("matches_per_second"));
}

// Over the network against the servers ludo-sim starts, in several processes at once: more
// matches than one address may log in or make accounts for in a minute by default, and on the
// road as many people asking for a quick match at once as the jobs have; each match consistent
// and at one table of its own, the lines in match order.
void expectNetJobsAgree(const std::string& extra) {
    struct Case {
        const char* args;
        int matches;
    };
    for (const Case c : {Case{"--mode Classic", 12}, Case{"--mode Classic --road", 6}}) {
        const std::string args = std::string(c.args) + " " + extra;
        auto out = runSim("--net --jobs 3 --matches " + std::to_string(c.matches) + " --seed 5 " + args +
                          " --seats 4 --humans 3 --latency-ms 80 --jitter-ms 60 --leave-rate 0.3");
        ASSERT_EQ(out.size(), c.matches + 1u) << args;
        for (int i = 0; i < c.matches; ++i) {
            EXPECT_EQ(out[i]["seed"], 5 + i) << args;
            EXPECT_EQ(out[i]["consistent"], true) << args << " " << out[i].dump();
            EXPECT_FALSE(out[i].contains("finished")) << args << " " << out[i].dump();
            // With checked dice every device's record of the match recomputes.
            const bool checked = extra.find("--unchecked-device") == std::string::npos;
            EXPECT_EQ(out[i]["draws"]["checked"], checked) << args << " " << out[i].dump();
            if (checked) {
                EXPECT_EQ(out[i]["draws"]["verified"], true) << args << " " << out[i].dump();
            }
            // ... and so does the part of it kept by the device of a person who left.
            if (out[i]["draws"].contains("leaver_verified")) {
                EXPECT_EQ(out[i]["draws"]["leaver_verified"], true) << args << " " << out[i].dump();
            }
        }
        EXPECT_EQ(out[c.matches]["matches"], c.matches) << args;
        EXPECT_EQ(out[c.matches]["diverged"], 0) << args;
    }
}

TEST(LudoSim, NetMatchesInSeveralJobsAgreeAcrossDevices) { expectNetJobsAgree("--unchecked-device"); }

TEST(LudoSim, NetMatchesWithCheckedDiceInSeveralJobsAgreeAcrossDevices) { expectNetJobsAgree(""); }

TEST(LudoSimReplay, JointsMoveHalfAndQuickNeedsACaptureBeforeHome) {
    const Positions joint = {{-1, -1, -1, -1}, {31, 31, -1, -1}};
    auto odd = replay("joint-odd", {{"mode", "Master"}, {"seats", 2}, {"first", 1}, {"positions", joint},
                                    {"actions", {{{"roll", 3}}}}});
    ASSERT_EQ(odd.size(), 1u);
    EXPECT_EQ(odd[0]["positions"], Json(joint));
    EXPECT_EQ(odd[0]["current"], 0);
    auto even = replay("joint-even", {{"mode", "Master"}, {"seats", 2}, {"first", 1}, {"positions", joint},
                                      {"actions", {{{"roll", 4}}}}});
    ASSERT_EQ(even.size(), 1u);
    EXPECT_EQ(even[0]["positions"][1], Json::array({33, 33, -1, -1}));
    EXPECT_EQ(even[0]["joined"][1], Json::array({true, true, false, false}));

    auto locked = replay("quick-locked", {{"mode", "Quick"}, {"seats", 2}, {"first", 0},
                                          {"positions", Positions{{48, -1, -1, -1}, {-1, -1, -1, -1}}},
                                          {"actions", {{{"roll", 3}}}}});
    ASSERT_EQ(locked.size(), 1u);
    EXPECT_EQ(locked[0]["positions"][0], Json::array({48, -1, -1, -1}));
    // With a capture behind him, the first pawn home places him, and the match ends.
    auto home = replay("quick-home", {{"mode", "Quick"}, {"seats", 2}, {"first", 0},
                                      {"positions", Positions{{54, -1, -1, -1}, {-1, -1, -1, -1}}},
                                      {"canEnterHome", {true, false}}, {"actions", {{{"roll", 2}}}}});
    ASSERT_EQ(home.size(), 1u);
    EXPECT_EQ(home[0]["finished"], Json::array({1, 0}));
    EXPECT_EQ(home[0]["placings"], Json::array({0, 1}));
    EXPECT_EQ(home[0]["consistent"], true);
}

TEST(LudoSim, RoadMatchesMeetFillWithBotsAgreeAndRepeatForTheSameSeed) {
    struct Case {
        std::string args;
        int seats, humans;
    };
    // A full table starts at once; a short one waits and gets bots in the free slots.
    const std::vector<Case> cases = {
        {"--mode Quick --seats 2 --humans 2 --latency-ms 60 --jitter-ms 40 --leave-rate 0.5", 2, 2},
        {"--mode Classic --seats 2 --humans 1 --latency-ms 30 --jitter-ms 20 --leave-rate 0", 2, 1},
        {"--mode Master --seats 4 --humans 3 --latency-ms 90 --jitter-ms 70 --leave-rate 0.5", 4, 3},
        {"--mode Quick --seats 4 --humans 4 --latency-ms 50 --jitter-ms 30 --leave-rate 0.3", 4, 4},
    };
    const int matches = 3;
    for (const auto& c : cases) {
        const std::string args = "--road --matches " + std::to_string(matches) + " --seed 40 " + c.args;
        auto first = runSim(args);
        auto second = runSim(args);
        ASSERT_EQ(first.size(), matches + 1u) << args;
        // The summary's speed is wall time; every match line must repeat exactly.
        const std::vector<Json> played(first.begin(), first.end() - 1);
        EXPECT_EQ(played, std::vector<Json>(second.begin(), second.end() - 1)) << args;
        // Everyone at the table: the people as player indexes, bots in the slots no person took.
        std::set<std::string> seated;
        for (int h = 0; h < c.humans; ++h) seated.insert("H" + std::to_string(h));
        for (int slot = c.humans - 1; slot < c.seats - 1; ++slot) seated.insert("_BOT" + std::to_string(slot));
        for (int i = 0; i < matches; ++i) {
            const Json& line = first[i];
            EXPECT_EQ(line["consistent"], true) << args << "\n" << line.dump();
            EXPECT_EQ(line["seats"], c.seats);
            std::set<std::string> placed;
            for (const auto& p : line["placings"]) placed.insert(p.get<std::string>());
            if (line.contains("left")) placed.insert(line["left"].get<std::string>());
            EXPECT_EQ(placed, seated) << args << "\n" << line.dump();
            EXPECT_EQ(line["placings"].size() + (line.contains("left") ? 1u : 0u), static_cast<std::size_t>(c.seats));
        }
        EXPECT_EQ(first[matches]["diverged"], 0) << args;
        EXPECT_EQ(first[matches]["unfinished"], 0) << args;
        // The room draws its own schedule and first player: a seeded start plays other games.
        auto seeded = runSim(args.substr(std::string("--road ").size()));
        ASSERT_EQ(seeded.size(), matches + 1u);
        EXPECT_NE(played, std::vector<Json>(seeded.begin(), seeded.end() - 1)) << args;
    }
}

TEST(LudoSimReplay, ABoardWhereNothingCanMoveOpensEveryHomeColumn) {
    // Every pawn waits on the last square before its home column and nobody has captured: no
    // die value moves anything, so at the next turn every player may enter his column.
    // In Master the four pawns on one square stand as two joints, which move only on even values.
    for (const char* mode : {"Quick", "Master"}) {
        const Positions stuck = {{50, 50, 50, 50}, {50, 50, 50, 50}};
        auto out = replay(std::string("stuck-") + mode,
                          {{"mode", mode}, {"seats", 2}, {"first", 0}, {"positions", stuck},
                           {"actions", {{{"roll", 5}}, {{"roll", 6}}, {{"pawn", 0}}}}});
        ASSERT_EQ(out.size(), 3u) << mode;
        // The 5 moved nothing; the turn passed and the locks opened for both players.
        EXPECT_EQ(out[0]["positions"], Json(stuck)) << mode;
        EXPECT_EQ(out[0]["current"], 1) << mode;
        EXPECT_EQ(out[0]["canEnterHome"], Json(std::vector<bool>{true, true})) << mode;
        EXPECT_EQ(out[0]["consistent"], true) << mode;
        // A 6 now offers every pawn, and the one pressed walks into the home column.
        EXPECT_EQ(out[1]["highlighted"][1], Json::array({true, true, true, true})) << mode;
        EXPECT_GT(out[2]["positions"][1][0].get<int>(), 50) << mode << " " << out[2].dump();
        EXPECT_EQ(out[2]["consistent"], true) << mode;
    }
}

// A person's line to ludo-server is cut mid-match through a proxy, over the network clients.
// A short cut is bridged: the seat is held, another device plays his turns by the turn timer
// meanwhile, and his device ends with the same board and placings as the others, nobody
// having left. A cut past the service's grace ends in his departure, applied alike by every
// other device.
TEST(LudoSimNet, ACutLineIsBridgedOrEndsInTheSameDepartureEverywhere) {
    struct Case {
        const char* args;
        bool departs;
    };
    // The rooms play without checked dice: over the network those have an open fault of their
    // own (the skipped test above), which this test is not about.
    const Case cases[] = {
        {"--net --unchecked-device --drop-rate 1 --drop-seconds 5 --matches 2 --seed 11 --seats 4 --humans 2", false},
        {"--net --unchecked-device --drop-rate 1 --drop-seconds 30 --matches 2 --seed 21 --seats 4 --humans 3", true},
    };
    int standIn = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        auto lines = runSim(c.args);
        ASSERT_EQ(lines.size(), 3u);
        for (std::size_t i = 0; i < 2; ++i) {
            const auto& m = lines[i];
            EXPECT_EQ(m["consistent"], true) << m.dump();
            EXPECT_FALSE(m.contains("finished")) << m.dump();
            ASSERT_TRUE(m.contains("dropped")) << m.dump();
            EXPECT_EQ(m.value("dropped_left", false), c.departs) << m.dump();
            EXPECT_FALSE(m.contains("left")) << m.dump();
            // Everyone is placed after a bridged cut; the departed person is not.
            const auto placings = m["placings"].get<std::vector<std::string>>();
            const bool placed = std::find(placings.begin(), placings.end(), m["dropped"]) != placings.end();
            EXPECT_EQ(placed, !c.departs) << m.dump();
            standIn += m["stand_in_turns"].get<int>();
        }
        EXPECT_EQ(lines[2]["diverged"], 0);
    }
    // The others did not wait for him: someone played his turns while he was away.
    EXPECT_GT(standIn, 0);
}
