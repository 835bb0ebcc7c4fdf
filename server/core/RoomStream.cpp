// The single-node room stream.
#include "server/core/RoomStream.h"

#include <algorithm>
#include <deque>
#include <utility>
#include <vector>

#include "protocol/RealtimeCodec.h"

namespace ludo::core {
namespace {

class LocalRoomStream final : public RoomStream {
public:
    LocalRoomStream(std::size_t backlog, std::uint64_t last) : backlogSize_(backlog), last_(last) {}

    void subscribe(int actor, RoomEntrySink sink) override {
        // Subscribing again replaces the actor's earlier sink, so no entry reaches him twice, and
        // moves him to the end of the delivery order.
        unsubscribe(actor);
        members_.emplace_back(actor, std::move(sink));
    }

    void unsubscribe(int actor) override {
        std::erase_if(members_, [actor](const auto& m) { return m.first == actor; });
    }

    std::uint64_t append(RealtimeMessage entry, int skipActor) override {
        const auto seq = ++last_;
        // The number must be in before the entry is wrapped as const, since the backlog and all
        // receivers then share that one object.
        stampSeq(entry, seq);
        // One entry for the backlog and every receiver.
        auto shared = std::make_shared<const RoomEntry>(std::move(entry));
        if (backlogSize_ > 0) {
            if (backlog_.size() == backlogSize_) backlog_.pop_front();
            // An entry is kept even for the actor it skipped, so the numbers stay gapless; whoever
            // replays the backlog has to apply skipActor.
            backlog_.push_back(KeptShared{shared, skipActor});
        }
        // A sink must not subscribe or unsubscribe on this stream from inside the call, as that
        // would invalidate the loop's iterators.
        for (const auto& [actor, sink] : members_)
            if (actor != skipActor) sink(shared);
        return seq;
    }

    std::uint64_t lastSeq() const override { return last_; }

    std::optional<std::vector<Kept>> entriesAfter(std::uint64_t seq) const override {
        if (seq > last_) return std::nullopt;
        // The backlog holds the numbers last_ - size + 1 .. last_ without gaps (a stream that
        // started later than 0 keeps nothing from before its start).
        const std::uint64_t oldest = last_ - backlog_.size() + 1;
        // With last_ 10 and four entries kept, oldest is 7: seq 6 yields 7 to 10, seq 10 an empty
        // list, and seq 5 nothing, because 6 is gone.
        if (seq + 1 < oldest) return std::nullopt;
        std::vector<Kept> out;
        for (auto it = backlog_.begin() + static_cast<std::ptrdiff_t>(seq + 1 - oldest); it != backlog_.end(); ++it)
            out.push_back(Kept{it->entry->message(), it->skipActor});
        return out;
    }

private:
    struct KeptShared {
        SharedRoomEntry entry;
        int skipActor = -1;
    };
    std::size_t backlogSize_;
    std::deque<KeptShared> backlog_;
    std::vector<std::pair<int, RoomEntrySink>> members_;  // joining order
    std::uint64_t last_ = 0;
};

}  // namespace

std::unique_ptr<RoomStream> LocalRoomStreams::open(const std::string&, const std::string&, std::uint64_t lastSeq) {
    return std::make_unique<LocalRoomStream>(backlog_, lastSeq);
}

const std::string& RoomEntry::text() const {
    // Encodes on first use, once for all receivers. The acquire load pairs with the release store
    // below, so a thread that sees true also sees the finished text_ without locking.
    if (!encoded_.load(std::memory_order_acquire)) {
        std::lock_guard lock(encoding_);
        if (!encoded_.load(std::memory_order_relaxed)) {
            text_ = codec::encode(message_);
            encoded_.store(true, std::memory_order_release);
        }
    }
    return text_;
}

RoomEntrySink copyingEntrySink(RealtimeSink sink) {
    return [sink = std::move(sink)](const SharedRoomEntry& entry) { sink(entry->message()); };
}

void stampSeq(RealtimeMessage& entry, std::uint64_t seq) {
    std::visit(
        [seq](auto& m) {
            // Decided at compile time for each message type; one without a seq field compiles to
            // nothing.
            if constexpr (requires { m.seq; }) m.seq = seq;
        },
        entry);
}

}  // namespace ludo::core
