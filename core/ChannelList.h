// SPDX-License-Identifier: Apache-2.0
#pragma once
// The user's alert channels: channels.txt in the data directory, one URL a line (blank lines
// and lines that begin with "#" are kept out). The URLs may hold passwords and tokens, so the
// file is a secret: written readable by its owner only, and refused when others may read it.
// A plain value; load and save on any thread, one program's copy at a time.

#include <string>
#include <vector>

class ChannelList {
public:
    static constexpr const char* kFileName = "channels.txt";

    // Reads the file of the data directory; no file is an empty list. False, with the reason,
    // when it cannot be read (the list is then empty).
    bool Load(std::string* problem = nullptr);
    // Writes the list, one URL a line; false with the reason when it could not be saved.
    bool Save(std::string* problem = nullptr) const;

    const std::vector<std::string>& Urls() const { return m_urls; }
    bool Contains(const std::string& url) const;
    // False when the URL is in the list already.
    bool Add(const std::string& url);
    // False when it is not in the list.
    bool Remove(const std::string& url);

    static std::string Path();

private:
    std::vector<std::string> m_urls;
};
