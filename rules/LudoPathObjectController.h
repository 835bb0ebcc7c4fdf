// One square of the board: the pawns standing on it, in order of arrival, and whether it is a
// protected square. The marker's own picture is switched off when the board starts; the board
// picture draws the squares.
#pragma once

#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"

namespace ludo {

class LudoPawnController;

class LudoPathObjectController : public Component {
public:
    std::vector<Handle<LudoPawnController>> pawns;
    bool isProtectedPlace = false;

    void AddPawn(LudoPawnController& pawn);
    // Removes the first occurrence; nothing happens when the pawn is not there.
    void RemovePawn(LudoPawnController& pawn);
    bool contains(const LudoPawnController& pawn) const;

    void start() override;
};

}  // namespace ludo
