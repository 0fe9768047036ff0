// SPDX-License-Identifier: Apache-2.0
#include "core/CookieJar.h"

#include "core/AsciiCase.h"
#include "core/DataDirectory.h"
#include "core/DataFile.h"
#include "core/DataFileLock.h"

#include <algorithm>
#include <charconv>
#include <ctime>

namespace {

constexpr std::string_view kHttpOnlyPrefix = "#HttpOnly_";
// No cookie file of a person's logins comes near this; a larger one is not read.
constexpr std::uintmax_t kMaxFileBytes = std::uintmax_t{16} << 20;

void Tell(std::string* problem, std::string text) {
    if (problem)
        *problem = std::move(text);
}

// The file by the data files' rules, unless it is too large for a cookie file.
bool ReadFile(const std::string& path, std::string& text, std::string* problem,
              DataFile::Secrecy secrecy) {
    const std::optional<std::uintmax_t> size = DataFile::Size(path, problem);
    if (!size)
        return false;
    if (*size > kMaxFileBytes) {
        Tell(problem, path + " is too large for a cookie file");
        return false;
    }
    return DataFile::Read(path, text, problem, secrecy);
}

bool Flag(std::string_view text, bool& out) {
    if (AsciiCase::Equal(text, "TRUE"))
        out = true;
    else if (AsciiCase::Equal(text, "FALSE"))
        out = false;
    else
        return false;
    return true;
}

std::vector<std::string_view> Fields(std::string_view line) {
    std::vector<std::string_view> fields;
    for (std::size_t start = 0;;) {
        const std::size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string_view::npos ? tab : tab - start));
        if (tab == std::string_view::npos)
            return fields;
        start = tab + 1;
    }
}

// A field the file format can hold: no tab, line break or other control character.
bool Writable(std::string_view field) {
    return std::none_of(field.begin(), field.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == '\x7f'; });
}

bool DomainMatches(std::string_view host, std::string_view domain) {
    if (AsciiCase::Equal(host, domain))
        return true;
    return host.size() > domain.size() && host[host.size() - domain.size() - 1] == '.' &&
           AsciiCase::Equal(host.substr(host.size() - domain.size()), domain);
}

} // namespace

std::optional<Cookie> Cookie::FromLine(std::string_view line) {
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    Cookie cookie;
    if (line.substr(0, kHttpOnlyPrefix.size()) == kHttpOnlyPrefix) {
        cookie.httpOnly = true;
        line.remove_prefix(kHttpOnlyPrefix.size());
    } else if (line.empty() || line.front() == '#') {
        return std::nullopt;
    }
    std::vector<std::string_view> fields = Fields(line);
    // A cookie without a value may come without its last tab, as libcurl reads it too.
    if (fields.size() == 6)
        fields.emplace_back();
    if (fields.size() != 7 || fields[0].empty() || fields[5].empty() ||
        !std::all_of(fields.begin(), fields.end(), Writable))
        return std::nullopt;
    std::string_view domain = fields[0];
    if (domain.front() == '.')
        domain.remove_prefix(1);
    if (domain.empty())
        return std::nullopt;
    cookie.domain = AsciiCase::ToLower(domain);
    if (!Flag(fields[1], cookie.includeSubdomains) || !Flag(fields[3], cookie.secure))
        return std::nullopt;
    // A leading dot means the subdomains too, whatever the flag says.
    cookie.includeSubdomains = cookie.includeSubdomains || fields[0].front() == '.';
    cookie.path = fields[2].empty() ? "/" : std::string(fields[2]);
    const auto [end, error] =
        std::from_chars(fields[4].data(), fields[4].data() + fields[4].size(), cookie.expires);
    if (error != std::errc() || end != fields[4].data() + fields[4].size() || cookie.expires < 0)
        return std::nullopt;
    cookie.name = std::string(fields[5]);
    cookie.value = std::string(fields[6]);
    return cookie;
}

std::string Cookie::ToLine() const {
    std::string line = httpOnly ? std::string(kHttpOnlyPrefix) : std::string();
    line += (includeSubdomains ? "." : "") + domain;
    line += includeSubdomains ? "\tTRUE\t" : "\tFALSE\t";
    line += path;
    line += secure ? "\tTRUE\t" : "\tFALSE\t";
    line += std::to_string(expires) + "\t" + name + "\t" + value;
    return line;
}

bool Cookie::SentTo(std::string_view host) const {
    return includeSubdomains ? DomainMatches(host, domain) : AsciiCase::Equal(host, domain);
}

std::string CookieJar::DefaultPath() {
    return DataDirectory::FilePath(kFileName);
}

bool CookieJar::Parse(const std::string& text) {
    m_cookies.clear();
    bool any = false;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        if (std::optional<Cookie> cookie =
                Cookie::FromLine(std::string_view(text).substr(start, end - start))) {
            Put(std::move(*cookie));
            any = true;
        }
        start = end + 1;
    }
    return any;
}

bool CookieJar::LoadFrom(const std::string& path, std::string* problem) {
    m_cookies.clear();
    std::string text;
    if (!ReadFile(path, text, problem, DataFile::Secrecy::Secret))
        return false;
    Parse(text);
    return true;
}

bool CookieJar::ImportFrom(const std::string& path, std::string* problem) {
    std::string text;
    std::string why;
    if (!ReadFile(path, text, &why, DataFile::Secrecy::Plain) || text.empty()) {
        Tell(problem, why.empty() ? path + " does not exist or is empty" : why);
        return false;
    }
    if (!Parse(text)) {
        Tell(problem, path + " holds no cookie in the tab-separated cookie file format");
        return false;
    }
    return true;
}

bool CookieJar::SaveTo(const std::string& path, std::string* problem) const {
    std::string text = "# Netscape HTTP Cookie File\n"
                       "# The kept login of Tarvolk: written by the program, readable by its "
                       "owner only.\n\n";
    const std::int64_t now = std::time(nullptr);
    for (const Cookie& cookie : m_cookies) {
        if (cookie.expires == 0 || cookie.expires > now)
            text += cookie.ToLine() + "\n";
    }
    return DataFile::Replace(path, text, problem, DataFile::Secrecy::Secret);
}

bool CookieJar::Update(const std::string& path, const std::function<bool(CookieJar&)>& change,
                       std::string* problem) {
    // The lock is a file of its own: the cookie file itself is replaced at each save.
    const std::optional<DataFileLock> lock = DataFileLock::Acquire(path + ".lock", problem);
    if (!lock)
        return false;
    CookieJar jar;
    if (!jar.LoadFrom(path, problem))
        return false;
    if (!change(jar))
        return true;
    return jar.SaveTo(path, problem);
}

std::vector<Cookie> CookieJar::For(std::string_view host) const {
    std::vector<Cookie> sent;
    for (const Cookie& cookie : m_cookies) {
        if (!host.empty() && cookie.SentTo(host))
            sent.push_back(cookie);
    }
    return sent;
}

void CookieJar::Put(Cookie cookie) {
    // One that the file could not hold as it is (a browser's odd cookie) is not kept.
    if (cookie.domain.empty() || cookie.name.empty() || cookie.path.empty() ||
        !Writable(cookie.domain) || !Writable(cookie.path) || !Writable(cookie.name) ||
        !Writable(cookie.value) || cookie.domain.front() == '.' || cookie.domain.front() == '#')
        return;
    const auto same = std::find_if(m_cookies.begin(), m_cookies.end(),
                                   [&](const Cookie& kept) { return kept.SameAs(cookie); });
    if (same != m_cookies.end())
        *same = std::move(cookie);
    else
        m_cookies.push_back(std::move(cookie));
}

int CookieJar::Forget(std::string_view host) {
    const auto before = m_cookies.size();
    m_cookies.erase(std::remove_if(m_cookies.begin(), m_cookies.end(),
                                   [&](const Cookie& cookie) {
                                       return cookie.SentTo(host) ||
                                              DomainMatches(cookie.domain, host);
                                   }),
                    m_cookies.end());
    return static_cast<int>(before - m_cookies.size());
}

void CookieJar::Replace(const std::vector<Cookie>& sent, const std::vector<Cookie>& kept) {
    m_cookies.erase(std::remove_if(m_cookies.begin(), m_cookies.end(),
                                   [&](const Cookie& cookie) {
                                       return std::any_of(
                                           sent.begin(), sent.end(),
                                           [&](const Cookie& gone) { return gone.SameAs(cookie); });
                                   }),
                    m_cookies.end());
    for (const Cookie& cookie : kept)
        Put(cookie);
}

std::string CookieJar::HostOf(std::string_view address) {
    const std::size_t scheme = address.find("://");
    if (scheme == std::string_view::npos)
        return {};
    std::string_view rest = address.substr(scheme + 3);
    rest = rest.substr(0, rest.find_first_of("/?#"));
    if (const std::size_t at = rest.rfind('@'); at != std::string_view::npos)
        rest.remove_prefix(at + 1);
    if (!rest.empty() && rest.front() == '[') {
        const std::size_t close = rest.find(']');
        return close == std::string_view::npos ? std::string()
                                               : AsciiCase::ToLower(rest.substr(1, close - 1));
    }
    return AsciiCase::ToLower(rest.substr(0, rest.find(':')));
}
