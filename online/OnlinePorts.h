// What the online manager needs from screens that live in higher folders (the login screen and
// its sign-in helper, the connection-lost window, the invitation dialog, the friends screen).
// Each screen implements its port and registers itself here when it is created; the online code
// calls through the port and does nothing while no screen is registered. A registration reads
// as empty once the registering component is destroyed, like every other scene reference.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/PortRef.h"

namespace ludo {

// The connection-lost window of the match (shown when going online fails or the connection
// breaks).
class IConnectionLostWindow {
public:
    virtual ~IConnectionLostWindow() = default;
    virtual void showDialog() = 0;
    virtual void destroy() = 0;
};

// The login screen's sign-in helper.
class ISignInScreen {
public:
    virtual ~ISignInScreen() = default;
    // Hides the login screen and shows the loading screen.
    virtual void showLoadingCanvas() = 0;
    // The quick-game start: prepares the matchmaking screen, then asks for a quick match.
    virtual void startRandomGame() = 0;
    virtual void destroy() = 0;
};

// The menu's invitation dialog.
class IInvitationDialog {
public:
    virtual ~IInvitationDialog() = default;
    virtual void showInvitationDialog(int kind, const std::string& name, const std::string& id,
                                      const std::string& room, int tableNumber) = 0;
};

// The friends screen.
class IFriendsScreen {
public:
    virtual ~IFriendsScreen() = default;
    virtual void addPlayFabFriends(const std::vector<std::string>& ids,
                                   const std::vector<std::string>& names,
                                   const std::vector<std::string>& facebookIds) = 0;
    virtual void showFriends() = 0;
    virtual void updateName(int index, const std::string& name, const std::string& id) = 0;
    virtual void updateFriendStatus(int status, const std::string& id) = 0;
};

// The device's registrations (a Device single).
struct OnlinePorts {
    PortRef<IConnectionLostWindow> connectionLost;
    PortRef<ISignInScreen> signIn;
    PortRef<IInvitationDialog> invitationDialog;
    PortRef<IFriendsScreen> friendsScreen;

    static OnlinePorts& current();
};

}  // namespace ludo
