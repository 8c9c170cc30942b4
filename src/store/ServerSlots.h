#pragma once

#include "store/Database.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vexlor {

// The instance slots of the copies that share one PostgreSQL database, on whatever machines: slot n is a
// session-level advisory lock of the database, held by a connection of its own for the copy's life. The
// server drops it when the connection ends, the copy or its machine dying included, which frees the
// slot. At most kInstanceSlotCount (20) copies use one database; each machine keeps its own slot files
// too, which name its traffic logs.
class ServerSlot {
public:
    int Number() const { return m_number; }
    // A random positive 63-bit number drawn with the slot and held as an advisory lock beside it: with
    // the slot it names this copy to the copies on other machines. Unlike the server's process id it
    // survives a new connection, so that a server restart does not make the copy another one.
    long long Token() const { return m_token; }
    Database& Connection() { return m_connection; }

    // Makes sure the slot is still held: after a server restart the connection is made again by its next
    // statement with the locks gone, and the same slot and token are taken again. False when another copy
    // took the slot meanwhile: this copy has lost it for good. Raises StoreError when the server stays
    // away.
    bool Keep();
    // After Keep gave false: takes another free slot under the same token, the slots in `avoid` (named by
    // mailing runs) only when no other is free, so that a copy no run names goes on. False when every
    // slot is taken. One statement a slot, no transaction, as Keep.
    bool TakeAnotherSlot(const std::vector<int>& avoid);

private:
    friend std::optional<ServerSlot> ClaimServerSlot(const std::string& address,
                                                     const std::vector<int>& avoid);
    ServerSlot(Database connection, int number, long long token)
        : m_connection(std::move(connection)), m_number(number), m_token(token) {}

    Database m_connection;
    int m_number;
    long long m_token;
    bool m_lost = false;
};

// Claims the lowest free slot of the database, one in `avoid` (named by rows of copies that may only be
// waiting to take theirs again) only when no other is free; empty when all are taken. Raises StoreError.
std::optional<ServerSlot> ClaimServerSlot(const std::string& address, const std::vector<int>& avoid = {});

// Whether the server started less than kRestartGrace ago: the copies that ran before may not have taken
// their slots again yet, so a slot not held says nothing about them.
inline constexpr int kRestartGraceSeconds = 45;
bool ServerJustStarted(Database& db);

// Whether another copy than the one holding `own` holds a slot of the database `db` is connected to.
bool OtherCopiesOnServer(Database& db, const ServerSlot& own);

// Whether slot `slot` is still held by the copy of token `token`: false once that copy has ended,
// whatever machine it ran on.
bool ServerSlotHeldBy(Database& db, int slot, long long token);

// Runs `action` on `db` in a transaction when no other copy holds a slot, keeping copies from claiming one
// meanwhile; gives whether it ran.
bool RunIfOnlyCopyOnServer(Database& db, const ServerSlot& own, const std::function<void()>& action);

} // namespace vexlor
