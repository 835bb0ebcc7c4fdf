// The menu's invitation dialog: a friend's private-room invitation arrived through the chat
// service. Accepting joins the friend's room; a player waiting in another room leaves it first
// and joins once the service reports the master connection again.
#pragma once

#include <string>

#include "online/OnlinePorts.h"
#include "platform/Realtime.h"
#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"

namespace ludo {

class Animator;
class GameObject;
class Text;

class PhotonChatListener : public Component, public IInvitationDialog, public IRealtimeListener {
public:
    Handle<Animator> animator;
    Handle<Text> text;
    std::string senderID;
    std::string roomName;
    std::string type;
    Handle<GameObject> okButton;
    Handle<GameObject> rejectButton;
    Handle<GameObject> acceptButton;
    Handle<GameObject> matchPlayersCanvas;
    Handle<GameObject> friendsCanvas;
    Handle<GameObject> menuCanvas;
    Handle<GameObject> gameTitle;
    Handle<Text> payoutCoinsText;
    // The stake of the invitation on display; the table fee only once accepted.
    int stake = 0;
    bool leftRoom = false;
    bool Joined = false;
    // The object that carries the animator and is shown while the dialog is up.
    Handle<GameObject> window;

    void onCreated() override;
    void start() override;
    void onDestroy() override;

    void showInvitationDialog(int kind, const std::string& name, const std::string& id,
                              const std::string& room, int tableNumber) override;
    void hideDialog(const std::string& a);
    void JoinRoom(const std::string& a);

    void onConnectedToMaster() override;

private:
    void play(const char* clip);
    bool listening_ = false;
};

}  // namespace ludo
