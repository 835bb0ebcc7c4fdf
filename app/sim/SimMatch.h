// Whole random matches: scripted people (a short think, then the die and a random highlighted
// pawn; some turns left to the turn timer), bots from a seeded schedule, simulated latency and,
// by chance, one person leaving at a random turn. Each match gives one result line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "config/MyGameType.h"
#include "platform/headless/VirtualClock.h"
#include "platform/inproc/InprocServices.h"

namespace ludo::sim {

struct MatchOptions {
    MyGameMode mode = MyGameMode::Classic;
    int seats = 4;
    int humans = 2;
    double latency = 0.05;
    double jitter = 0.02;
    double leaveRate = 0;
    float step = 0.1f;
    // Share of a person's decisions left to the turn timer's automatic play.
    double timerShare = 0.1;
    double thinkMin = 0.2;
    double thinkMax = 1.2;
    double limitSeconds = 6 * 3600;
    // A match that has come no nearer its end for this much game time (no pawn farther along
    // its route than it ever was, nobody placed, nobody gone) is stopped and reported as
    // stalled. In matches that end such a stretch lasts a few minutes at most.
    double stallSeconds = 1800;
    // Start through guest login, matchmaking and bot fill-in, each match on services of its own.
    bool road = false;
    // host:port of the ludo-server to play against; empty: the in-process services.
    std::string server;
    // Over the network: the chance per match that one person's connection is cut at a random
    // turn, and for how many seconds of game time.
    double dropRate = 0;
    double dropSeconds = 5;
    // Devices that do not play checked dice (their hello does not list them): the room plays
    // as before.
    bool uncheckedDevice = false;
    // Keeps every device's log lines during the match, handed back when it goes wrong.
    bool keepDeviceLogs = false;
    // Keep the reference device's draw record as JSON in the result (for --records).
    bool keepDrawRecord = false;
};

struct MatchResult {
    std::uint64_t seed = 0;
    MyGameMode mode = MyGameMode::Classic;
    int seats = 0;
    std::vector<std::string> placings;  // player ids; people shown as "H<player index>"
    int turns = 0;
    int rolls = 0;
    int captures = 0;
    double gameSeconds = 0;
    bool consistent = false;
    bool finished = false;
    bool stalled = false;
    std::string debugBoard;  // the final board, shown for a match that did not finish
    std::vector<std::string> devicesSeen;  // each device's end, shown when they disagree
    std::string left;  // the id of the person who left, if one did
    std::string dropped;  // the id of the person whose connection was cut, if one was
    bool droppedLeft = false;  // his device left the match (the departure road)
    int standInTurns = 0;  // his turns that another device played for him meanwhile
    // Checked dice: whether the service drew the dice, and whether every device's record of
    // the match verifies (the rolls it recomputed, or the first failure).
    bool drawsChecked = false;
    bool drawsVerified = false;
    int rollsVerified = 0;
    std::string drawsFailure;
    std::string drawRecord;  // the reference device's record, as JSON, with keepDrawRecord
    // The person who left: whether his device's record (his rolls up to his departure) ended
    // with the service's seed and verifies. Empty when nobody left or his room played as before.
    std::optional<bool> leaverVerified;
    // With keepDeviceLogs, for a diverged or unfinished match: every log line of the match,
    // each with the game time and the device (or "-" outside any device's frame).
    std::string deviceLog;
};

MatchResult playMatch(const MatchOptions& options, std::uint64_t seed, inproc::Services& services,
                      headless::VirtualClock& clock);

std::string toJsonLine(const MatchResult& result);

}  // namespace ludo::sim
