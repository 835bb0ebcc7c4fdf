// Wiring of the services over one store, clock and outbox.
#include "server/core/Services.h"

#include "base/Assert.h"
#include "base/Log.h"

namespace ludo::core {
namespace {

// Builds the services over one store, clock, outbox and settings, and carries draw records from
// the rooms to the player records. The archive callback is installed once every service exists,
// and can be replaced later through setArchiveRunner.
store::Store& checked(const std::unique_ptr<store::Store>& store,
                      const std::shared_ptr<const Clock>& clock,
                      const std::shared_ptr<MailOutbox>& mail) {
    LUDO_ASSERT(store && clock && mail, "Services need a store, a clock and a mail outbox");
    return *store;
}

}  // namespace

// Members initialise in the header's declaration order: the pointers and settings must stay ahead
// of the services, and tokens_ ahead of rooms_ and chat_.
Services::Services(std::unique_ptr<store::Store> store, std::shared_ptr<const Clock> clock,
                   std::shared_ptr<MailOutbox> mail, ServiceSettings settings)
    : store_(std::move(store)),
      clock_(std::move(clock)),
      mail_(std::move(mail)),
      settings_(std::move(settings)),
      accounts_(checked(store_, clock_, mail_), *clock_, settings_, *mail_),
      records_(*store_, *clock_, settings_),
      friends_(*store_, settings_),
      news_(*store_, *clock_, settings_),
      tokens_(*store_, *clock_, settings_),
      rooms_(tokens_, *clock_, settings_),
      chat_(tokens_, settings_) {
    setArchiveRunner({});
}

void Services::setArchiveRunner(ArchiveRunner run) {
    rooms_.setDrawArchive([this, run = std::move(run)](const dice::DrawRecord& record) {
        // Copies the record, since a runner may call this after the callback has returned; `this`
        // is only a pointer, so queued work must finish before Services is destroyed.
        auto keep = [this, record] {
            if (auto kept = records_.keepDraws(record); !kept)
                log("Draws of room " + record.room + " not kept: " + kept.error().message);
        };
        if (run) run(std::move(keep));
        else keep();
    });
}

Services::~Services() = default;

void Services::purgeExpired() {
    try {
        store_->deleteExpiredTokens(clock_->nowMs());
    } catch (const store::StoreError&) {
        // Retried at the next purge; nothing depends on it.
    }
}

}  // namespace ludo::core
