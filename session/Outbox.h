// SPDX-License-Identifier: Apache-2.0
#pragma once
// The outbox: every alert for a channel that keeps what it could not deliver, written to
// outbox.json in the data directory before it is tried and removed once it has ended. Each
// entry names its channel (for a URL channel the URL, so the file is a secret: owner only), the
// alert, when it was made, how often it was tried and when it is due next. Two programs may
// share one data directory: every change is one read, change and replace of the file under its
// lock (outbox.json.lock), and an entry being tried is claimed by one program (its owner mark) for
// a bounded time, so no other program tries it meanwhile. An empty outbox is no file at all. Plain
// calls that return at once (the lock is waited for a bounded time); main thread.

#include "session/Alert.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class Outbox {
public:
    static constexpr const char* kFileName = "outbox.json";
    static constexpr const char* kLockName = "outbox.json.lock";
    // An entry beyond this many makes room by dropping the oldest.
    static constexpr std::size_t kMostEntries = 1000;
    // How long a claim holds when the program that made it never releases it (it ended).
    static constexpr std::int64_t kClaimSeconds = 300;

    struct Entry {
        std::string id;
        std::string channel; // the channel's key: its URL, or the name of one of the program's own
        Alert alert;
        std::int64_t created = 0; // seconds since the epoch
        int attempts = 0;
        std::int64_t due = 0; // not tried before this
        std::string claimedBy;
        std::int64_t claimedUntil = 0;
    };

    // `owner` marks this program's claims; unique for each running program.
    explicit Outbox(std::string owner);

    // Adds an entry for `channel`, claimed by this program (it is about to be tried). The id
    // it gets, or nothing with the reason when the outbox could not be written. `dropped`
    // receives an entry that made room.
    std::optional<std::string> Add(const std::string& channel, const Alert& alert, std::int64_t now,
                                   std::string* problem = nullptr,
                                   std::optional<Entry>* dropped = nullptr);
    // Claims every entry that is due at `now` (or, with `evenIfNotDue`, waiting at all), not
    // claimed by another program, and that `wanted` takes; returns them.
    std::vector<Entry> ClaimDue(std::int64_t now, const std::function<bool(const Entry&)>& wanted,
                                std::string* problem = nullptr, bool evenIfNotDue = false);
    // Every entry that is due at `now` and not claimed by another program, and for which
    // `until` names a later moment, is due then instead.
    bool Defer(std::int64_t now,
               const std::function<std::optional<std::int64_t>(const Entry&)>& until,
               std::string* problem = nullptr);
    // The entry has ended: it goes.
    bool Remove(const std::string& id, std::string* problem = nullptr);
    // Tried again at `due`; the claim ends.
    bool Reschedule(const std::string& id, std::int64_t due, std::string* problem = nullptr);
    // Gives up this program's claims (at closing: the next program tries them at once).
    bool ReleaseClaims(std::string* problem = nullptr);
    // When the next entry that this program may claim is due; nothing when none is waiting.
    std::optional<std::int64_t> NextDue(std::int64_t now,
                                        const std::function<bool(const Entry&)>& wanted) const;
    // Every entry, as the file holds it now (empty when it cannot be read).
    std::vector<Entry> Entries() const;

    static std::string Path();

private:
    // Runs `change` on the entries under the lock and writes them back when it returns true;
    // unless `mayCreate`, an outbox that is not there is left so.
    bool Change(const std::function<bool(std::vector<Entry>&)>& change, std::string* problem,
                bool mayCreate = false) const;

    std::string m_owner;
};
