// SPDX-License-Identifier: Apache-2.0
#include "core/ChannelList.h"

#include "core/DataDirectory.h"
#include "core/DataFile.h"

#include <algorithm>
#include <string_view>

std::string ChannelList::Path() {
    return DataDirectory::FilePath(kFileName);
}

bool ChannelList::Load(std::string* problem) {
    m_urls.clear();
    std::string content;
    if (!DataFile::Read(Path(), content, problem, DataFile::Secrecy::Secret))
        return false;
    std::string_view rest = content;
    while (!rest.empty()) {
        const std::size_t newline = rest.find('\n');
        std::string_view line = rest.substr(0, newline);
        rest = newline == std::string_view::npos ? std::string_view() : rest.substr(newline + 1);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.remove_suffix(1);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        if (!line.empty() && line.front() != '#' && !Contains(std::string(line)))
            m_urls.emplace_back(line);
    }
    return true;
}

bool ChannelList::Save(std::string* problem) const {
    std::string content;
    for (const std::string& url : m_urls)
        content += url + "\n";
    return DataFile::Replace(Path(), content, problem, DataFile::Secrecy::Secret);
}

bool ChannelList::Contains(const std::string& url) const {
    return std::find(m_urls.begin(), m_urls.end(), url) != m_urls.end();
}

bool ChannelList::Add(const std::string& url) {
    if (url.empty() || Contains(url))
        return false;
    m_urls.push_back(url);
    return true;
}

bool ChannelList::Remove(const std::string& url) {
    const auto it = std::find(m_urls.begin(), m_urls.end(), url);
    if (it == m_urls.end())
        return false;
    m_urls.erase(it);
    return true;
}
