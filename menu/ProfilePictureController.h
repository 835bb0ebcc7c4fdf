// One avatar button of the profile window: the picture and its border (green when chosen).
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"

namespace ludo {

class Image;

class ProfilePictureController : public Component {
public:
    Handle<Image> picture;
    Handle<Image> frame;
};

}  // namespace ludo
