// Square markers: the pawn list of one square.
#include "rules/LudoPathObjectController.h"

#include <algorithm>

#include "platform/engine/GameObject.h"
#include "platform/engine/Image.h"
#include "rules/LudoPawnController.h"

namespace ludo {

// Keeps the list of pawns standing on one square; a newcomer goes to the end, so the last entry is
// the latest arrival and position in the list tells the order.
void LudoPathObjectController::AddPawn(LudoPawnController& pawn) { pawns.emplace_back(&pawn); }

void LudoPathObjectController::RemovePawn(LudoPawnController& pawn) {
    auto it = std::find_if(pawns.begin(), pawns.end(),
                           [&](const Handle<LudoPawnController>& h) { return h.get() == &pawn; });
    // Erasing closes the gap without reordering the rest, so oldest-first order still holds for
    // the remaining pawns.
    if (it != pawns.end()) pawns.erase(it);
}

bool LudoPathObjectController::contains(const LudoPawnController& pawn) const {
    return std::any_of(pawns.begin(), pawns.end(),
                       [&](const Handle<LudoPawnController>& h) { return h.get() == &pawn; });
}

void LudoPathObjectController::start() {
    if (auto* image = gameObject().getComponent<Image>()) image->setEnabled(false);
}

}  // namespace ludo
