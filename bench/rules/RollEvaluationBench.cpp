// Cost of judging one roll for a bot's four pawns on the standard board: the legality of each
// pawn and the scores of the legal ones, as the rules controller does for every bot roll.
#include <benchmark/benchmark.h>

#include "config/GameManager.h"
#include "platform/engine/Engine.h"
#include "platform/headless/HeadlessDevice.h"
#include "rules/BoardBuilder.h"
#include "rules/LudoPathObjectController.h"
#include "rules/LudoPawnController.h"
#include "rules/MoveRules.h"

namespace {

using namespace ludo;

// A mid-game board: pawns spread over the track, some sharing squares, one in the home column.
struct Board {
    headless::HeadlessDevice device{headless::HeadlessOptions{"bench", 1, 1.0f / 60, {}}};
    Device::Scope scope{device};
    BuiltBoard board;

    Board() {
        auto& gm = GameManager::Instance();
        gm.mode = MyGameMode::Master;
        gm.needToKillOpponentToEnterHome = true;
        board = buildBoard(device.engine());
        const char* ids[4] = {"_BOT0", "_BOT1", "_BOT2", "_BOT3"};
        for (int i = 0; i < 4; ++i) {
            gm.playerObjects.push_back(PlayerObject::create(ids[i], ids[i], ""));
            for (auto& p : board.pawns[i]) gm.playerObjects[i]->pawns.push_back(p);
        }
        gm.currentPlayer = gm.playerObjects[0];
        device.frame();
        const int spots[4][4] = {{-1, 3, 20, 52}, {5, 5, 30, -1}, {10, 18, 18, 40}, {-1, -1, 9, 33}};
        for (int s = 0; s < 4; ++s)
            for (int k = 0; k < 4; ++k)
                if (spots[s][k] >= 0) {
                    auto& p = *board.pawns[s][k];
                    p.currentPosition = spots[s][k];
                    p.isOnBoard = true;
                    p.path[spots[s][k]]->AddPawn(p);
                }
    }
};

void BM_EvaluateRollFourPawns(benchmark::State& state) {
    Board b;
    auto& pawns = GameManager::Instance().currentPlayer->pawns;
    int value = 0;
    for (auto _ : state) {
        value = value % 6 + 1;
        int scores[4];
        int legal = 0;
        for (auto& p : pawns)
            if (p->CheckIfCanMove(value)) scores[legal++] = p->GetMoveScore(value);
        benchmark::DoNotOptimize(firstBestIndex(std::span<const int>(scores, legal)));
    }
}
BENCHMARK(BM_EvaluateRollFourPawns)->Repetitions(9)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
