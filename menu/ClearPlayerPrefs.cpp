// Emptying the preference store.
#include "menu/ClearPlayerPrefs.h"

#include "platform/engine/Device.h"

namespace ludo {

void ClearPlayerPrefs::clear() {
    device().preferences().deleteAll();
    device().preferences().save();
}

}  // namespace ludo
