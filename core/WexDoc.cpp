// SPDX-License-Identifier: Apache-2.0
#include "core/WexDoc.h"

#include "core/Utf8.h"

#include <algorithm>
#include <utility>

namespace {
int Wrapped(int value) {
    return value >= CWexDoc::kCounterWrap ? 0 : value + 1;
}

// The entries of `list` (whose last one is the `added`th ever added) that came after the
// reader's `seen`th, up to the `upTo`th.
std::vector<std::string> Newest(const StringList& list, std::uint64_t added, std::uint64_t& seen,
                                std::uint64_t upTo) {
    const std::uint64_t last = std::min(upTo, added);
    std::vector<std::string> out;
    if (last <= seen)
        return out;
    // Entry i of the list is the (added - count + 1 + i)th ever added.
    const std::uint64_t count = static_cast<std::uint64_t>(list.GetCount());
    const std::uint64_t firstKept = added - count + 1;
    for (std::uint64_t n = std::max(seen + 1, firstKept); n <= last; ++n)
        out.push_back(list.GetAt(static_cast<int>(n - firstKept)));
    seen = last;
    return out;
}
} // namespace

CWexDoc::CWexDoc() {
    SetAudibleAlert(1);
}

void CWexDoc::ClearMatches() {
    std::lock_guard lock(m_semMatches);
    m_arrMatches.RemoveAll();
}

int CWexDoc::AddMatch(std::string text) {
    // A page's bytes are matched as they are, but what is shown, printed and mailed is text.
    text = utf8::MakeValid(std::move(text));
    if (text.size() > kMaxMatchLength)
        text.resize(utf8::SafeCutPosition(text, kMaxMatchLength));
    std::lock_guard lock(m_semMatches);
    ++m_nMatchesAdded;
    return m_arrMatches.Add(std::move(text));
}

std::string CWexDoc::GetMatch(int index) const {
    std::lock_guard lock(m_semMatches);
    return m_arrMatches.GetAt(index);
}

int CWexDoc::GetMatchCount() const {
    std::lock_guard lock(m_semMatches);
    return m_arrMatches.GetCount();
}

std::vector<std::string> CWexDoc::TakeNewMatches(std::uint64_t& seen, std::uint64_t upTo) const {
    std::lock_guard lock(m_semMatches);
    return Newest(m_arrMatches, m_nMatchesAdded, seen, upTo);
}

std::uint64_t CWexDoc::MatchesAdded() const {
    std::lock_guard lock(m_semMatches);
    return m_nMatchesAdded;
}

void CWexDoc::ClearErrors() {
    std::lock_guard lock(m_semErrors);
    m_arrErrors.RemoveAll();
}

int CWexDoc::AddError(std::string text) {
    text = utf8::MakeValid(std::move(text));
    std::lock_guard lock(m_semErrors);
    ++m_nErrorsAdded;
    return m_arrErrors.Add(std::move(text));
}

void CWexDoc::AddErrorDropOldest(std::string text) {
    text = utf8::MakeValid(std::move(text));
    std::lock_guard lock(m_semErrors);
    m_arrErrors.RemoveAt(0);
    ++m_nErrorsAdded;
    m_arrErrors.Add(std::move(text));
}

void CWexDoc::RecordError(std::string text) {
    text = utf8::MakeValid(std::move(text));
    std::lock_guard lock(m_semErrors);
    while (m_arrErrors.GetCount() >= kMaxErrors)
        m_arrErrors.RemoveAt(0);
    ++m_nErrorsAdded;
    m_arrErrors.Add(std::move(text));
}

std::string CWexDoc::GetError(int index) const {
    std::lock_guard lock(m_semErrors);
    return m_arrErrors.GetAt(index);
}

int CWexDoc::GetErrorCount() const {
    std::lock_guard lock(m_semErrors);
    return m_arrErrors.GetCount();
}

std::vector<std::string> CWexDoc::TakeNewErrors(std::uint64_t& seen, std::uint64_t upTo) const {
    std::lock_guard lock(m_semErrors);
    return Newest(m_arrErrors, m_nErrorsAdded, seen, upTo);
}

std::uint64_t CWexDoc::ErrorsAdded() const {
    std::lock_guard lock(m_semErrors);
    return m_nErrorsAdded;
}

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
    if (m_nSiteIndex.load() > m_arrSites.GetCount() - 1)
        m_nSiteIndex.store(0);
    return m_arrSites.GetAt(m_nSiteIndex.load());
}

std::string CWexDoc::GetSite(int index) const {
    std::lock_guard lock(m_semSites);
    return m_arrSites.GetAt(index);
}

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

void CWexDoc::SetAudibleAlert(int flag) {
    std::lock_guard lock(m_semAudibleAlert);
    m_bAudibleAlert = flag;
}
