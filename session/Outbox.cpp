// SPDX-License-Identifier: Apache-2.0
#include "session/Outbox.h"

#include "core/DataDirectory.h"
#include "core/DataFile.h"
#include "core/DataFileLock.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QString>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace {

QString FromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A missing key or a value that is no string reads as empty, which Parse relies on to recognise an
// unusable entry.
std::string Text(const QJsonObject& object, const char* key) {
    return object.value(QLatin1String(key)).toString().toStdString();
}

// JSON numbers are doubles here, exact for whole numbers up to 2^53, far beyond any time in
// seconds. A missing key reads as 0.
std::int64_t Number(const QJsonObject& object, const char* key) {
    return static_cast<std::int64_t>(object.value(QLatin1String(key)).toDouble());
}

QJsonObject ToJson(const Outbox::Entry& entry) {
    const Alert& alert = entry.alert;
    QJsonObject object;
    object.insert(QStringLiteral("id"), FromUtf8(entry.id));
    object.insert(QStringLiteral("channel"), FromUtf8(entry.channel));
    object.insert(QStringLiteral("created"), static_cast<double>(entry.created));
    object.insert(QStringLiteral("attempts"), entry.attempts);
    object.insert(QStringLiteral("due"), static_cast<double>(entry.due));
    // An unclaimed entry has neither claim field in the file; FromJson then reads an empty mark
    // and 0, which means unclaimed again. The two fields must be written together, as a mark
    // without its end would count as an expired claim.
    if (!entry.claimedBy.empty()) {
        object.insert(QStringLiteral("claimedBy"), FromUtf8(entry.claimedBy));
        object.insert(QStringLiteral("claimedUntil"), static_cast<double>(entry.claimedUntil));
    }
    object.insert(QStringLiteral("record"), FromUtf8(alert.record));
    object.insert(QStringLiteral("word"), FromUtf8(alert.word));
    object.insert(QStringLiteral("wordIndex"), alert.wordIndex);
    object.insert(QStringLiteral("site"), FromUtf8(alert.site));
    object.insert(QStringLiteral("line"), FromUtf8(alert.line));
    object.insert(QStringLiteral("hitOffset"), alert.hitOffset);
    object.insert(QStringLiteral("time"), static_cast<double>(alert.time));
    object.insert(QStringLiteral("mode"), FromUtf8(alert.mode));
    object.insert(QStringLiteral("rule"), FromUtf8(alert.rule));
    return object;
}

Outbox::Entry FromJson(const QJsonObject& object) {
    Outbox::Entry entry;
    entry.id = Text(object, "id");
    entry.channel = Text(object, "channel");
    entry.created = Number(object, "created");
    entry.attempts = object.value(QStringLiteral("attempts")).toInt();
    entry.due = Number(object, "due");
    entry.claimedBy = Text(object, "claimedBy");
    entry.claimedUntil = Number(object, "claimedUntil");
    Alert& alert = entry.alert;
    alert.record = Text(object, "record");
    alert.word = Text(object, "word");
    // A missing index becomes -1 and not 0, because 0 would be a real position; hitOffset is
    // treated the same way.
    alert.wordIndex = object.value(QStringLiteral("wordIndex")).toInt(-1);
    alert.site = Text(object, "site");
    alert.line = Text(object, "line");
    alert.hitOffset = object.value(QStringLiteral("hitOffset")).toInt(-1);
    alert.time = Number(object, "time");
    alert.mode = Text(object, "mode");
    alert.rule = Text(object, "rule");
    // An alert of an earlier run has no place in this run's document.
    alert.recordIndex = -1;
    return entry;
}

std::vector<Outbox::Entry> Parse(const std::string& content) {
    std::vector<Outbox::Entry> entries;
    const QJsonArray array = QJsonDocument::fromJson(QByteArray::fromStdString(content)).array();
    for (const QJsonValue& value : array) {
        Outbox::Entry entry = FromJson(value.toObject());
        // Without an id an entry could not be removed or rescheduled, and without a channel it
        // could not be matched to one. Array elements that are no objects read as empty objects
        // and are left out here too.
        if (!entry.id.empty() && !entry.channel.empty())
            entries.push_back(std::move(entry));
    }
    return entries;
}

std::string Serialise(const std::vector<Outbox::Entry>& entries) {
    QJsonArray array;
    for (const Outbox::Entry& entry : entries)
        array.append(ToJson(entry));
    return QJsonDocument(array).toJson(QJsonDocument::Indented).toStdString();
}

} // namespace

Outbox::Outbox(std::string owner) : m_owner(std::move(owner)) {}

std::string Outbox::Path() {
    return DataDirectory::FilePath(kFileName);
}

// All writing methods go through here with a callback that edits the entries in memory. The result
// tells whether the outbox could be used, not whether anything changed: Remove with an unknown id
// still returns true.
bool Outbox::Change(const std::function<bool(std::vector<Entry>&)>& change, std::string* problem,
                    bool mayCreate) const {
    // Nothing to change in an outbox that is not there: no file (nor lock) is made for it.
    if (!mayCreate) {
        // Checked before the lock is taken, so that not even a lock file appears. A size of 0 is
        // success with nothing to do, an undetermined size is a failure; the callback runs in
        // neither case.
        const std::optional<std::uintmax_t> size = DataFile::Size(Path(), problem);
        if (!size || *size == 0)
            return size.has_value();
    }
    // Held in a local until the function returns, so that reading, changing and replacing are one
    // step for other programs. Taking it after the read would let two programs overwrite each
    // other's changes.
    const std::optional<DataFileLock> lock =
        DataFileLock::Acquire(DataDirectory::FilePath(kLockName), problem);
    if (!lock)
        return false;
    std::string content;
    if (!DataFile::Read(Path(), content, problem, DataFile::Secrecy::Secret))
        return false;
    std::vector<Entry> entries = Parse(content);
    // A callback that returns false must have left nothing worth keeping in the entries: they are
    // thrown away and the file stays as it was.
    if (!change(entries))
        return true;
    // The last entry takes the file with it. If the file cannot be removed, control falls through
    // and an empty array is written, so that the ended entries do not come back.
    if (entries.empty()) {
        std::error_code error;
        std::filesystem::remove(Path(), error);
        if (!error)
            return true;
    }
    return DataFile::Replace(Path(), Serialise(entries), problem, DataFile::Secrecy::Secret);
}

std::optional<std::string> Outbox::Add(const std::string& channel, const Alert& alert,
                                       std::int64_t now, std::string* problem,
                                       std::optional<Entry>* dropped) {
    Entry entry;
    // A random 64-bit number in hexadecimal, so programs that share the file need no common
    // counter.
    entry.id = QString::number(QRandomGenerator::system()->generate64(), 16).toStdString();
    entry.channel = channel;
    entry.alert = alert;
    entry.created = now;
    // Counts the attempt the caller is about to make. The claim set below keeps other programs off
    // the entry meanwhile, although it is due at once.
    entry.attempts = 1;
    entry.due = now;
    entry.claimedBy = m_owner;
    entry.claimedUntil = now + kClaimSeconds;
    const bool written = Change(
        [&](std::vector<Entry>& entries) {
            // New entries go to the back, so the front is the oldest. With 1000 entries stored,
            // one goes and one comes, and the count stays at 1000.
            if (entries.size() >= kMostEntries) {
                if (dropped)
                    *dropped = entries.front();
                entries.erase(entries.begin());
            }
            entries.push_back(entry);
            return true;
        },
        problem, true);
    if (!written)
        return std::nullopt;
    return entry.id;
}

// The callback is asked only about entries that pass the time and claim tests, and it runs while
// the file is locked, so it must not call a method of the outbox that takes the lock. At 1000, an
// entry due at 1200 is passed over unless evenIfNotDue is set; one claimed until 1100 is passed
// over either way.
std::vector<Outbox::Entry> Outbox::ClaimDue(std::int64_t now,
                                            const std::function<bool(const Entry&)>& wanted,
                                            std::string* problem, bool evenIfNotDue) {
    std::vector<Entry> claimed;
    Change(
        [&](std::vector<Entry>& entries) {
            for (Entry& entry : entries) {
                // Claimed by this program means being tried now: not again.
                if ((entry.due > now && !evenIfNotDue) ||
                    (!entry.claimedBy.empty() && entry.claimedUntil > now))
                    continue;
                if (!wanted(entry))
                    continue;
                // This may replace the mark of another program whose claim has run out, which is
                // how entries of a program that ended early are taken over.
                entry.claimedBy = m_owner;
                entry.claimedUntil = now + kClaimSeconds;
                ++entry.attempts;
                // Copied after the count went up, so the caller sees the number of the attempt it
                // is about to make.
                claimed.push_back(entry);
            }
            return !claimed.empty();
        },
        problem);
    return claimed;
}

bool Outbox::Defer(std::int64_t now,
                   const std::function<std::optional<std::int64_t>(const Entry&)>& until,
                   std::string* problem) {
    return Change(
        [&](std::vector<Entry>& entries) {
            bool changed = false;
            for (Entry& entry : entries) {
                if (entry.due > now || (!entry.claimedBy.empty() && entry.claimedUntil > now))
                    continue;
                // Only a moment after now counts, so an entry is never moved into the past and an
                // unchanged outbox is not rewritten. Asked at 1000, an answer of 1000 changes
                // nothing, while 4600 becomes the new due time.
                if (const std::optional<std::int64_t> later = until(entry); later && *later > now) {
                    entry.due = *later;
                    changed = true;
                }
            }
            return changed;
        },
        problem);
}

bool Outbox::Remove(const std::string& id, std::string* problem) {
    return Change(
        [&](std::vector<Entry>& entries) {
            const auto before = entries.size();
            entries.erase(std::remove_if(entries.begin(), entries.end(),
                                         [&](const Entry& entry) { return entry.id == id; }),
                          entries.end());
            return entries.size() != before;
        },
        problem);
}

// The attempt count and creation time stay as they are, so the growing delays and the final giving
// up go on from where they were.
bool Outbox::Reschedule(const std::string& id, std::int64_t due, std::string* problem) {
    return Change(
        [&](std::vector<Entry>& entries) {
            for (Entry& entry : entries) {
                if (entry.id == id) {
                    entry.due = due;
                    entry.claimedBy.clear();
                    entry.claimedUntil = 0;
                    return true;
                }
            }
            return false;
        },
        problem);
}

// Due times are left alone: an entry whose first attempt was cut short is still due from the
// moment it was added.
bool Outbox::ReleaseClaims(std::string* problem) {
    return Change(
        [&](std::vector<Entry>& entries) {
            bool changed = false;
            for (Entry& entry : entries) {
                if (entry.claimedBy == m_owner) {
                    entry.claimedBy.clear();
                    entry.claimedUntil = 0;
                    changed = true;
                }
            }
            return changed;
        },
        problem);
}

std::optional<std::int64_t> Outbox::NextDue(std::int64_t now,
                                            const std::function<bool(const Entry&)>& wanted) const {
    std::optional<std::int64_t> next;
    for (const Entry& entry : Entries()) {
        // An entry this program is trying now has no next time yet; its outcome will set one. An
        // own claim that has run out is counted again.
        if ((entry.claimedBy == m_owner && entry.claimedUntil > now) || !wanted(entry))
            continue; // being tried, or not to be tried
        // A claimed entry cannot be taken before its claim ends: due at 100 and claimed until 400,
        // it counts as 400.
        const std::int64_t at =
            entry.claimedBy.empty() ? entry.due : std::max(entry.due, entry.claimedUntil);
        next = next ? std::min(*next, at) : at;
    }
    return next;
}

// A snapshot read without the lock; changes must go through Change, which reads the file again.
std::vector<Outbox::Entry> Outbox::Entries() const {
    std::string content;
    if (!DataFile::Read(Path(), content, nullptr, DataFile::Secrecy::Secret))
        return {};
    return Parse(content);
}
