// SPDX-License-Identifier: Apache-2.0
#include "core/WexDoc.h"

#include <utility>

namespace {
int Wrapped(int value) {
    // The test comes before the addition, so the counter does reach kCounterWrap itself: 9999
    // gives 10000, and 10000 gives 0.
    return value >= CWexDoc::kCounterWrap ? 0 : value + 1;
}
} // namespace

CWexDoc::CWexDoc() {
    // The field's own initialiser is 0; a new document reports 1 only through this call.
    SetAudibleAlert(1);
}

void CWexDoc::ClearMatches() {
    m_arrMatches.Clear();
}

int CWexDoc::AddMatch(std::string text) {
    return m_arrMatches.Add(std::move(text));
}

std::string CWexDoc::GetMatch(int index) const {
    return m_arrMatches.Get(index);
}

int CWexDoc::GetMatchCount() const {
    return m_arrMatches.Count();
}

std::vector<std::string> CWexDoc::TakeNewMatches(std::uint64_t& seen, std::uint64_t upTo) const {
    return m_arrMatches.TakeNew(seen, upTo);
}

std::uint64_t CWexDoc::MatchesAdded() const {
    return m_arrMatches.Added();
}

void CWexDoc::ClearErrors() {
    m_arrErrors.Clear();
}

int CWexDoc::AddError(std::string text) {
    return m_arrErrors.Add(std::move(text));
}

void CWexDoc::AddErrorDropOldest(std::string text) {
    m_arrErrors.DropOldestAndAdd(std::move(text));
}

void CWexDoc::RecordError(std::string text) {
    m_arrErrors.AddKeepingLatest(std::move(text), kMaxErrors);
}

std::string CWexDoc::GetError(int index) const {
    return m_arrErrors.Get(index);
}

int CWexDoc::GetErrorCount() const {
    return m_arrErrors.Count();
}

std::vector<std::string> CWexDoc::TakeNewErrors(std::uint64_t& seen, std::uint64_t upTo) const {
    return m_arrErrors.TakeNew(seen, upTo);
}

std::uint64_t CWexDoc::ErrorsAdded() const {
    return m_arrErrors.Added();
}

// The site index is not reset here; GetCurrentSite brings it back into range once the new list
// turns out to be shorter.
void CWexDoc::ClearSites() {
    std::lock_guard lock(m_semSites);
    m_arrSites.RemoveAll();
}

void CWexDoc::AddSite(std::string address) {
    std::lock_guard lock(m_semSites);
    m_arrSites.Add(std::move(address));
}

std::string CWexDoc::GetCurrentSite() {
    std::lock_guard lock(m_semSites);
    // With three sites, index 3 exceeds 2 and starts again at 0. With no sites the bound is -1, so
    // 0 is stored and GetAt returns an empty text. The lock covers the list only; the index is
    // atomic because its getter and setter in the header take no lock.
    if (m_nSiteIndex.load() > m_arrSites.GetCount() - 1)
        m_nSiteIndex.store(0);
    return m_arrSites.GetAt(m_nSiteIndex.load());
}

std::string CWexDoc::GetSite(int index) const {
    std::lock_guard lock(m_semSites);
    return m_arrSites.GetAt(index);
}

// The count holds only for the moment of the call. A loop over GetSite may find the list changed,
// and then gets an empty text for an index that is gone.
int CWexDoc::GetSiteCount() const {
    std::lock_guard lock(m_semSites);
    return m_arrSites.GetCount();
}

int CWexDoc::GetDownloadAttempts() const {
    std::lock_guard lock(m_semDownloadAttempts);
    return m_nDownloadAttempts;
}

void CWexDoc::SetDownloadAttempts(int value) {
    std::lock_guard lock(m_semDownloadAttempts);
    m_nDownloadAttempts = value;
}

void CWexDoc::IncrementDownloadAttempts() {
    std::lock_guard lock(m_semDownloadAttempts);
    // Read and write share one hold of the lock, so two increments at once both count. A getter
    // call followed by a setter call would take the lock twice and could lose one.
    m_nDownloadAttempts = Wrapped(m_nDownloadAttempts);
}

int CWexDoc::GetDownloadErrors() const {
    std::lock_guard lock(m_semDownloadErrors);
    return m_nDownloadErrors;
}

void CWexDoc::SetDownloadErrors(int value) {
    std::lock_guard lock(m_semDownloadErrors);
    m_nDownloadErrors = value;
}

void CWexDoc::IncrementDownloadErrors() {
    std::lock_guard lock(m_semDownloadErrors);
    m_nDownloadErrors = Wrapped(m_nDownloadErrors);
}

int CWexDoc::GetAudibleAlert() const {
    std::lock_guard lock(m_semAudibleAlert);
    return m_bAudibleAlert;
}

// The value is stored as given, not reduced to 0 or 1.
void CWexDoc::SetAudibleAlert(int flag) {
    std::lock_guard lock(m_semAudibleAlert);
    m_bAudibleAlert = flag;
}
