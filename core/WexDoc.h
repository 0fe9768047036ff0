// SPDX-License-Identifier: Apache-2.0
#pragma once
// The monitor document: every value of a monitoring run that the user-interface thread and the
// worker thread share. Each guarded field has its own mutex, held for one operation only and
// never together with another; texts leave as copies.

#include "core/Limits.h"
#include "core/LockedTextList.h"
#include "core/StringList.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

class CWexDoc {
public:
    // Longest match record kept, in bytes; a longer record is cut on a character boundary.
    static constexpr std::size_t kMaxMatchLength = Limits::kMaxMatchLength;
    // The error list keeps the latest this many messages.
    static constexpr int kMaxErrors = 20;
    // Counters run 0 .. kCounterWrap and then start again at 0.
    static constexpr int kCounterWrap = 10000;

    CWexDoc();
    CWexDoc(const CWexDoc&) = delete;
    CWexDoc& operator=(const CWexDoc&) = delete;

    // The document's title, as the window caption shows it.
    std::string GetTitle() const { return "Tarvolk"; }

    // Match records. Records and error messages are stored as valid UTF-8: an ill-formed
    // sequence becomes U+FFFD; a record keeps at most its first kMaxMatchLength bytes.
    void ClearMatches();
    int AddMatch(std::string text);
    std::string GetMatch(int index) const;
    int GetMatchCount() const;
    // The records added since a reader last looked, oldest first: `seen` is the reader's count
    // of records ever added to this document and is brought up to date, or up to `upTo` (an
    // earlier MatchesAdded) when given. Records cleared since (a new run) are not returned.
    std::vector<std::string> TakeNewMatches(std::uint64_t& seen,
                                            std::uint64_t upTo = UINT64_MAX) const;
    // How many records were ever added to this document.
    std::uint64_t MatchesAdded() const;

    // Error messages, oldest first. Writers use RecordError, which tests the cap and adds under
    // one hold of the lock, so two writers at once can never leave more than kMaxErrors.
    void ClearErrors();
    // The list's two historic writers (append; drop the oldest, then append). The program no
    // longer calls them: a writer that tests the count and then calls one takes the lock twice,
    // and two such writers can leave more than kMaxErrors. Kept as the document's own
    // operations.
    int AddError(std::string text);
    void AddErrorDropOldest(std::string text);
    void RecordError(std::string text);
    std::string GetError(int index) const;
    int GetErrorCount() const;
    // As TakeNewMatches, for the error list: the messages recorded since the reader last looked
    // that the list still holds (at most kMaxErrors of them when more came meanwhile).
    std::vector<std::string> TakeNewErrors(std::uint64_t& seen,
                                           std::uint64_t upTo = UINT64_MAX) const;
    std::uint64_t ErrorsAdded() const;

    // The run's copy of the site list; GetCurrentSite wraps the index back to 0 past the end.
    void ClearSites();
    void AddSite(std::string address);
    std::string GetCurrentSite();
    // The site at an index, without moving the current one; empty outside the list.
    std::string GetSite(int index) const;
    int GetSiteCount() const;
    int GetSiteIndex() const { return m_nSiteIndex.load(); }
    void SetSiteIndex(int index) { m_nSiteIndex.store(index); }

    // The run's copy of the word list: written only while no worker runs, so no lock.
    void ClearWords() { m_arrWords.RemoveAll(); }
    void AddWord(std::string word) { m_arrWords.Add(std::move(word)); }
    std::string GetWord(int index) const { return m_arrWords.GetAt(index); }
    int GetWordCount() const { return m_arrWords.GetCount(); }
    const StringList& Words() const { return m_arrWords; }

    int GetDownloadAttempts() const;
    void SetDownloadAttempts(int value);
    void IncrementDownloadAttempts();
    int GetDownloadErrors() const;
    void SetDownloadErrors(int value);
    void IncrementDownloadErrors();

    int GetAudibleAlert() const;
    void SetAudibleAlert(int flag);

private:
    LockedTextList m_arrMatches{kMaxMatchLength};
    LockedTextList m_arrErrors;
    StringList m_arrSites;
    StringList m_arrWords;
    std::atomic<int> m_nSiteIndex{0};
    int m_nDownloadErrors = 0;
    int m_nDownloadAttempts = 0;
    int m_bAudibleAlert = 0;

    mutable std::mutex m_semSites;
    mutable std::mutex m_semDownloadErrors;
    mutable std::mutex m_semDownloadAttempts;
    mutable std::mutex m_semAudibleAlert;
};
