// The platform's back key (Escape on a desktop): closes the topmost open window of the login,
// menu or game scene the way its own close button does. Says whether there was something to close.
#pragma once

namespace ludo {

class Engine;

bool goBack(Engine& engine);

}  // namespace ludo
