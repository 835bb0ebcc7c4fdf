// The join-by-code dialog of the private-room screen: the player types the eight-digit code of a
// friend's room; joining is possible from eight characters on. The room is looked up by its
// exact name (private rooms are never listed), its entry fee is checked against the balance, and
// the room is joined.
#pragma once

#include <optional>
#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"

namespace ludo {

class Button;
class GameObject;
class InputField;

class EnterPrivateCodeDialogController : public Component {
public:
    Handle<GameObject> inputField;
    Handle<GameObject> confirmationText;
    Handle<GameObject> joinButton;
    Handle<Button> join;
    Handle<InputField> field;
    Handle<GameObject> GameConfiguration;
    Handle<GameObject> failedDialog;

    void onCreated() override;
    void onEnable() override;
    void onValueChanged();
    void JoinByRoomID();

    // A room was found under the code with this fee ("pc"), or without one.
    void roomFound(const std::string& code, std::optional<int> fee);

private:
    void startConfigured();
};

}  // namespace ludo
