// SPDX-License-Identifier: Apache-2.0
#include "core/SiteOptions.h"

#include "core/AsciiCase.h"
#include "core/DataDirectory.h"
#include "core/StringList.h"
#include "core/TextFile.h"

#include <algorithm>
#include <array>

namespace {

std::string_view Trim(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Lets a tab through, so callers that cannot accept one must check for it themselves. The cast
// keeps bytes of 0x80 and above from counting as control characters.
bool HasControl(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == '\x7f';
    });
}

// Neither a blank nor a colon is among these, so a header name cannot contain one.
bool IsTokenChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// Gives no value for anything else, including empty text, so that Set can refuse it instead of
// guessing.
std::optional<bool> Flag(std::string_view value) {
    for (const char* yes : {"on", "yes", "true", "1"}) {
        if (AsciiCase::Equal(value, yes))
            return true;
    }
    for (const char* no : {"off", "no", "false", "0"}) {
        if (AsciiCase::Equal(value, no))
            return false;
    }
    return std::nullopt;
}

void Tell(std::string* problem, std::string text) {
    if (problem)
        *problem = std::move(text);
}

// Without a colon, find returns npos and the whole text counts as the name.
std::string_view HeaderName(std::string_view header) {
    return Trim(header.substr(0, header.find(':')));
}

} // namespace

std::optional<std::string> SiteOptionSet::Header(std::string_view name) const {
    return HeaderIn(headers, name);
}

std::optional<std::string> SiteOptionSet::HeaderIn(const std::vector<std::string>& headers,
                                                   std::string_view name) {
    // The first match wins. In a set filled through SiteOptions::Set a name occurs once at most,
    // but other lists passed in may repeat it.
    for (const std::string& header : headers) {
        if (AsciiCase::Equal(HeaderName(header), name))
            return header;
    }
    return std::nullopt;
}

void SiteOptions::Load() {
    LoadFrom(DataDirectory::FilePath(kFileName));
}

bool SiteOptions::Save(std::string* problem) const {
    return SaveTo(DataDirectory::FilePath(kFileName), problem);
}

void SiteOptions::LoadFrom(const std::string& path) {
    m_sites.clear();
    StringList lines;
    TextFile::ReadLines(path, lines);
    // Carries the current section from line to line. While it is empty, option lines are skipped,
    // as they belong to no site.
    std::string address;
    for (const std::string& raw : lines) {
        const std::string_view line = Trim(raw);
        if (line.empty() || line.front() == '#')
            continue;
        // The address is everything between the first '[' and the last ']', so that an IPv6
        // host in brackets stays part of it.
        if (line.front() == '[' && line.back() == ']') {
            address = std::string(line.substr(1, line.size() - 2));
            continue;
        }
        // Splits at the first '=', so a header value may contain more of them.
        const std::size_t equals = line.find('=');
        if (address.empty() || equals == std::string_view::npos)
            continue;
        // A line the program would not write is left out, as a hand edit it cannot follow.
        Set(address, Trim(line.substr(0, equals)), Trim(line.substr(equals + 1)));
    }
}

bool SiteOptions::SaveTo(const std::string& path, std::string* problem) const {
    std::string text = "# The options of single web page addresses (tarvolk-cli --site-option,\n"
                       "# Web Pages > Options...): one section a site, headed by its address.\n";
    // Only what differs from the defaults is written, as LoadFrom starts every address from the
    // defaults.
    for (const auto& [address, options] : m_sites) {
        text += "\n[" + address + "]\n";
        if (!options.mode.empty())
            text += std::string(kMode) + " = " + options.mode + "\n";
        if (!options.useLogin)
            text += std::string(kLogin) + " = off\n";
        for (const std::string& header : options.headers)
            text += std::string(kHeader) + " = " + header + "\n";
    }
    return TextFile::WriteAtomically(path, text, problem);
}

SiteOptionSet SiteOptions::For(const std::string& address) const {
    for (const auto& [site, options] : m_sites) {
        if (site == address)
            return options;
    }
    return {};
}

// The pointer leads into m_sites and is no longer valid once a site is added or erased.
SiteOptionSet* SiteOptions::Find(const std::string& address) {
    for (auto& [site, options] : m_sites) {
        if (site == address)
            return &options;
    }
    return nullptr;
}

std::string SiteOptions::HeaderProblem(std::string_view header) {
    const std::size_t colon = header.find(':');
    if (colon == std::string_view::npos)
        return "a header is written as Name: value";
    // The name is not trimmed here, so "Accept : x" is refused for the blank before its colon.
    const std::string_view name = header.substr(0, colon);
    if (name.empty() || !std::all_of(name.begin(), name.end(), IsTokenChar))
        return "\"" + std::string(name) + "\" is not a header name";
    if (HasControl(header))
        return "a header may not hold a control character or a line break";
    // A secret kept here would be shown by --list and kept in a file anyone may read; the
    // kept login carries cookies instead.
    for (const char* secret : {"Cookie", "Authorization", "Proxy-Authorization"}) {
        if (AsciiCase::Equal(name, secret))
            return std::string(secret) +
                   " is not kept in the site options: use the kept login (--import-cookies)";
    }
    for (const char* framing : {"Content-Length", "Transfer-Encoding", "Connection", "Host"}) {
        if (AsciiCase::Equal(name, framing))
            return std::string(framing) + " is set by the program itself";
    }
    return {};
}

// Every change is made to a copy and stored only at the end, so each early return leaves the kept
// options as they were. LoadFrom passes its lines through here too, so the file and the command
// line obey the same rules.
bool SiteOptions::Set(const std::string& address, std::string_view key, std::string_view value,
                      std::string* problem) {
    // The address becomes a heading line in the file, where a line break would split it. The tab
    // needs its own test because HasControl accepts it.
    if (address.empty() || HasControl(address) || address.find('\t') != std::string::npos) {
        Tell(problem, "not a web page address");
        return false;
    }
    if (HasControl(value)) {
        Tell(problem, "a value may not hold a control character or a line break");
        return false;
    }
    SiteOptionSet changed = For(address);
    if (key == kMode) {
        constexpr std::array<const char*, 3> kModes = {"source", "text", "rendered"};
        // Stored in lower case, so "TEXT" is kept and saved as "text".
        const std::string mode = AsciiCase::ToLower(value);
        if (mode.empty() || mode == "default") {
            changed.mode.clear();
        } else if (std::find(kModes.begin(), kModes.end(), mode) != kModes.end()) {
            changed.mode = mode;
        } else {
            Tell(problem,
                 "mode is source, text, rendered or default, not \"" + std::string(value) + "\"");
            return false;
        }
    } else if (key == kLogin) {
        const std::optional<bool> on = Flag(value);
        if (!on) {
            Tell(problem, "login is on or off, not \"" + std::string(value) + "\"");
            return false;
        }
        changed.useLogin = *on;
    } else if (key == kHeader) {
        // Empty text removes all headers, whereas "Name:" goes on to the branch below and removes
        // just that one.
        if (value.empty()) {
            changed.headers.clear();
        } else {
            const std::string_view name = HeaderName(value);
            // In "Accept-Language: de" the colon is at 15, so the text from 16 on is trimmed to
            // "de". With no colon, npos + 1 wraps to 0 and the whole value is taken, but
            // HeaderProblem then refuses it before the content is used.
            const std::string_view content =
                Trim(value.substr(std::min(value.size(), value.find(':') + 1)));
            if (std::string why = HeaderProblem(value); !why.empty()) {
                Tell(problem, std::move(why));
                return false;
            }
            // Rebuilt in one form, so "X-A:1" and "X-A:   1" are both kept as "X-A: 1".
            const std::string line = std::string(name) + ": " + std::string(content);
            auto& headers = changed.headers;
            // Looks for the name with case ignored, so "accept: b" takes the place of "Accept: a"
            // instead of being sent beside it, and keeps its position in the order.
            const auto same =
                std::find_if(headers.begin(), headers.end(), [&](const std::string& h) {
                    return AsciiCase::Equal(HeaderName(h), name);
                });
            // Removing a header that is not there still counts as success.
            if (content.empty()) {
                if (same != headers.end())
                    headers.erase(same);
            } else if (same != headers.end()) {
                *same = line;
            } else {
                headers.push_back(line);
            }
        }
    } else {
        Tell(problem, "unknown site option \"" + std::string(key) + "\" (mode, header or login)");
        return false;
    }
    // Find runs only after all checks have passed, and a known site is overwritten in place, so it
    // keeps its position in the file.
    if (SiteOptionSet* kept = Find(address)) {
        *kept = std::move(changed);
        // A site back at its defaults loses its section. Clear destroys the element that kept
        // points to, so kept must not be used after it.
        if (kept->IsDefault())
            Clear(address);
    } else if (!changed.IsDefault()) {
        // Setting a default on an unknown address, such as mode "default", succeeds without adding
        // an entry, so Sites lists only addresses that differ from the defaults.
        m_sites.emplace_back(address, std::move(changed));
    }
    return true;
}

void SiteOptions::Clear(const std::string& address) {
    // remove_if keeps the remaining sites in order, and an address without options is simply not
    // found.
    m_sites.erase(std::remove_if(m_sites.begin(), m_sites.end(),
                                 [&](const auto& site) { return site.first == address; }),
                  m_sites.end());
}

std::string SiteOptions::Describe(const SiteOptionSet& options) {
    std::string text;
    // The separator goes before every item but the first, which leaves the text empty when nothing
    // was added; that is how the defaults are recognised at the end.
    const auto add = [&](const std::string& item) { text += (text.empty() ? "" : ", ") + item; };
    if (!options.mode.empty())
        add(std::string(kMode) + "=" + options.mode);
    if (!options.useLogin)
        add(std::string(kLogin) + "=off");
    for (const std::string& header : options.headers)
        add(std::string(kHeader) + "=" + header);
    return text.empty() ? "no options" : text;
}
