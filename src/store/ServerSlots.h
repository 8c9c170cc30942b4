#pragma once

#include "store/Database.h"

#include <functional>
#include <optional>
#include <string>

namespace vexlor {

// The instance slots of the copies that share one PostgreSQL database, on whatever machines: slot n is a
// session-level advisory lock of the database, held by a connection of its own for the copy's life. The
// server drops it when the connection ends, the copy or its machine dying included, which frees the
// slot. At most kInstanceSlotCount (20) copies use one database; each machine keeps its own slot files
// too, which name its traffic logs.
class ServerSlot {
public:
    int Number() const { return m_number; }
    // The server's process id of the connection that holds the slot: with the slot it names this copy to
    // the copies on other machines.
    long long Backend() const { return m_backend; }
    Database& Connection() { return m_connection; }

private:
    friend std::optional<ServerSlot> ClaimServerSlot(const std::string& address);
    friend bool OtherCopiesOnServer(Database& db, const ServerSlot& own);
    ServerSlot(Database connection, int number, long long backend)
        : m_connection(std::move(connection)), m_number(number), m_backend(backend) {}

    Database m_connection;
    int m_number;
    long long m_backend;
};

// Claims the lowest free slot of the database; empty when all are taken. Raises StoreError.
std::optional<ServerSlot> ClaimServerSlot(const std::string& address);

// Whether another copy than the one holding `own` holds a slot of the database `db` is connected to.
bool OtherCopiesOnServer(Database& db, const ServerSlot& own);

// Whether slot `slot` is still held by the server session `backend`: false once that copy has ended,
// whatever machine it ran on.
bool ServerSlotHeldBy(Database& db, int slot, long long backend);

// Runs `action` on `db` in a transaction when no other copy holds a slot, keeping copies from claiming
// one meanwhile; gives whether it ran.
bool RunIfOnlyCopyOnServer(Database& db, const ServerSlot& own, const std::function<void()>& action);

} // namespace vexlor
