// One player of a match: who he is (id, name, picture, bot or person), his record, and the scene
// objects of his seat that match setup binds to him. The record of a person arrives from the
// backend after the seat exists; a bot's record is invented at once.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "config/MyPlayerData.h"
#include "platform/engine/Handle.h"

namespace ludo {

class GameObject;
class GameDiceController;
class LudoPawnController;
class UpdatePlayerTimer;

// Held as std::shared_ptr (GameManager.playerObjects, currentPlayer) because the backend answer
// for a person's record must find its seat again: the request keeps a weak reference, so a seat
// dropped before the answer arrives simply never receives it.
class PlayerObject : public std::enable_shared_from_this<PlayerObject> {
public:
    // Builds the seat and, for a person, asks the backend for his record. An id that contains
    // "_BOT" anywhere makes a bot.
    static std::shared_ptr<PlayerObject> create(std::string name, std::string id,
                                                std::string avatar);

    // Scene objects of the seat: bound by match setup, valid while the game scene is loaded
    // (handles read as empty afterwards).
    Handle<GameDiceController> dice;
    std::vector<Handle<LudoPawnController>> pawns;
    Handle<GameObject> homeLockObjects;
    bool canEnterHome = false;  // set once the player has captured a pawn
    std::string name;
    // Name of the picture in the asset catalogue; empty when the seat has none.
    std::string avatar;
    std::string id;  // backend account id, or a bot id
    Handle<UpdatePlayerTimer> timer;
    bool isActive = true;
    Handle<GameObject> AvatarObject;
    Handle<GameObject> ChatBubble;
    Handle<GameObject> ChatBubbleText;
    Handle<GameObject> ChatbubbleImage;
    // Absent until the backend answers for a person (and for good when the request fails).
    std::optional<MyPlayerData> data;
    bool isBot = false;
    int finishedPawns = 0;
    // Position in the match's player list and the seat (0 = bottom, the local player) on this
    // device; set by match setup, -1 before.
    int playerIndex = -1;
    int seat = -1;

    // Loads the record of account id into data; failures are logged and leave data absent.
    void getPlayerDataRequest(const std::string& accountId);

    static bool isBotId(const std::string& id) { return id.find("_BOT") != std::string::npos; }
    // The five statistics a bot shows; drawn uniformly, both bounds included.
    static UserData inventBotRecord();

    PlayerObject(const PlayerObject&) = delete;
    PlayerObject& operator=(const PlayerObject&) = delete;

private:
    struct Token {};

public:
    PlayerObject(Token, std::string name, std::string id, std::string avatar);
};

}  // namespace ludo
