// SPDX-License-Identifier: Apache-2.0
#include "session/SiteStatusTable.h"

// Keeps one row per site. Reset lays the rows out in list order, so Update can find a row by the
// attempt's site index, and LocalTime turns the stored times into text.
void SiteStatusTable::Reset(const std::vector<std::string>& addresses) {
    m_rows.clear();
    for (const std::string& address : addresses) {
        Row row;
        row.address = address;
        m_rows.push_back(std::move(row));
    }
}

void SiteStatusTable::Update(const SiteCheck& check) {
    if (check.siteIndex < 0 || static_cast<std::size_t>(check.siteIndex) >= m_rows.size())
        return;
    Row& row = m_rows[static_cast<std::size_t>(check.siteIndex)];
    row.address = check.address;
    row.checked = true;
    row.lastCheck = check.started;
    row.tookMs = static_cast<long>(check.took.count());
    row.httpStatus = check.httpStatus;
    row.bytes = check.bytes;
    if (check.failed) {
        // A download the user stopped (or the closing ended) is the last error too, though no
        // failure: the table says what happened last.
        row.lastError = check.error;
        row.lastErrorAt = check.started;
        // Failures in a row are failed downloads, as the counters count them.
        if (check.downloadError && !check.stoppedByUser)
            ++row.failuresInRow;
    } else if (!check.failed) {
        row.failuresInRow = 0;
    }
    if (check.newRecords > 0) {
        row.lastMatch = check.started;
        row.records += check.newRecords;
    }
}

std::string SiteStatusTable::LocalTime(std::time_t moment) {
    if (moment == 0)
        return "-";
    std::tm parts{};
#ifdef _WIN32
    localtime_s(&parts, &moment);
#else
    localtime_r(&moment, &parts);
#endif
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
    return text;
}
