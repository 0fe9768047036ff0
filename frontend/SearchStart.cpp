// SPDX-License-Identifier: Apache-2.0
#include "frontend/SearchStart.h"

#include "core/SettingsStore.h"
#include "core/WexDoc.h"

namespace SearchStart {

void LoadRateWithDefault() {
    LoadSearchRate();
    // A hand-edited negative rate would give no countdown at all: it counts as no rate.
    if (g_searchRate <= 0)
        g_searchRate = kDefaultRate;
}

RunLists PrepareDocument(CWexDoc& doc) {
    RunLists lists;
    doc.SetSiteIndex(0);
    doc.ClearSites();
    for (int i = 0; i < g_webSites.GetCount(); ++i) {
        if (i < kMaxSites)
            doc.AddSite(g_webSites.GetAt(i));
        else
            ++lists.sitesLeftOut;
    }
    doc.ClearWords();
    for (int i = 0; i < g_searchWords.GetCount(); ++i) {
        if (i < kMaxWords)
            doc.AddWord(g_searchWords.GetAt(i));
        else
            ++lists.wordsLeftOut;
    }
    doc.SetDownloadAttempts(0);
    doc.SetDownloadErrors(0);
    return lists;
}

std::string LeftOutMessage(const RunLists& lists) {
    std::string text;
    if (lists.sitesLeftOut > 0)
        text += "Only the first " + std::to_string(kMaxSites) + " web sites are monitored; " +
                std::to_string(lists.sitesLeftOut) + " more in the web sites file were left out.";
    if (lists.wordsLeftOut > 0) {
        if (!text.empty())
            text += " ";
        text += "Only the first " + std::to_string(kMaxWords) + " search words are used; " +
                std::to_string(lists.wordsLeftOut) + " more in the words file were left out.";
    }
    return text;
}

} // namespace SearchStart
