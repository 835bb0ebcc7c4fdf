// The one kept dialog object.
#include "menu/DialogGUIController.h"

#include "platform/engine/Device.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"

namespace ludo {

namespace {
// Per device, like every single record: devices of one test process must not share it.
struct KeptDialog {
    Handle<DialogGUIController> instance;
};
}  // namespace

Handle<DialogGUIController>& DialogGUIController::instance() {
    return Device::current().single<KeptDialog>().instance;
}

void DialogGUIController::onCreated() {
    Handle<DialogGUIController>& kept = instance();
    if (kept && kept.get() != this) {
        gameObject().destroy();
        return;
    }
    kept = Handle<DialogGUIController>(this);
    engine().keepAcrossLoads(gameObject());
}

}  // namespace ludo
