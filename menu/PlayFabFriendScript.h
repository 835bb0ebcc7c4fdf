// One item of the friends list: whose it is and the status indicator it shows.
#pragma once

#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"

namespace ludo {

class Image;
class Text;

class PlayFabFriendScript : public Component {
public:
    std::string playfabID;
    Handle<Image> statusIndicator;
    Handle<Text> statusIndicatorText;
};

}  // namespace ludo
