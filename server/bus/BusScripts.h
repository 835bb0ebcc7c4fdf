// The server-side scripts of the bus. Each runs atomically in the engine, so a room's state
// change and the stream entry that tells its members about it happen as one step, and the
// entries of one room leave in one order for every node.
//
// Keys (all under "ludo:"):
//   room:<name>            hash: max, open, visible, master, nextActor, count, seq, matchKey, props,
//                          lobby (the names of the properties the lobby sees)
//   room:<name>:members    hash: actor -> {"user","node"}
//   room:<name>:nodes      hash: node -> members of the room on that node
//   room:<name>:log        stream of the room's last entries (a reconnecting node reads back)
//   quick:<matchKey>       set of rooms a quick match may join (open, visible, not full)
//   node:<id>:alive        heartbeat, expires unless renewed
//   node:<id>:seats        set of "room\nactor" held by members on that node
//   node:<id>:users        set of chat users on that node
//   nodes                  set of node ids
//   presence:<user>        hash: node, status, message
// Channels: node:<id> (a node's deliveries: room entries, private messages) and presence.
// Scripts touch keys they compute, so they need one engine, not a sharded cluster.
#pragma once

#include <string>

namespace ludo::bus::scripts {

const std::string& joinOrCreate();  // matchKey max user node newName props [lobby]; no newName: join only
const std::string& create();        // name max open visible props user node [lobby [matchKey]]
const std::string& join();          // name user node
const std::string& leave();         // name actor
const std::string& publish();       // name actor user body
const std::string& notice();        // name actor user kind (reconnecting, reconnected)
const std::string& change();        // name actor user open visible propsChanges
const std::string& reapNode();      // node offlineStatus
const std::string& setStatus();     // user node status message
const std::string& goOffline();     // user node offlineStatus
const std::string& sendPrivate();   // user message

}  // namespace ludo::bus::scripts
