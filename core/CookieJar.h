// SPDX-License-Identifier: Apache-2.0
#pragma once
// The kept login: the cookies of the sites the user has logged in to, `cookies.txt` in the data
// directory, in the tab-separated cookie file format that browsers' export tools and libcurl
// share (domain, subdomains, path, secure, expiry, name, value; "#HttpOnly_" before the domain
// of an HTTP-only cookie). The file is opened by the data files' rules (DataFile) as a secret:
// readable by its owner only, never through anyone else's link; it is changed under a lock
// across processes (Update). A value object, used on one thread at a time; the values it holds
// are secrets and never go to an output.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct Cookie {
    std::string domain; // without a leading dot
    bool includeSubdomains = false;
    std::string path = "/";
    bool secure = false;
    std::int64_t expires = 0; // seconds since 1970; 0 for a cookie of the browsing session
    std::string name;
    std::string value;
    bool httpOnly = false;

    // One line of the file format; none for a comment, a blank or a line that is not a cookie.
    static std::optional<Cookie> FromLine(std::string_view line);
    std::string ToLine() const;
    // Whether a request to `host` (lower case, no port) carries it, by its domain.
    bool SentTo(std::string_view host) const;
    bool SameAs(const Cookie& other) const {
        return domain == other.domain && path == other.path && name == other.name;
    }
};

class CookieJar {
public:
    static constexpr const char* kFileName = "cookies.txt";

    // The data directory's cookie file.
    static std::string DefaultPath();

    // Reads the data directory's cookie file, or `path`. A missing file is an empty jar (true);
    // false, with the reason in `problem`, for a file that the data files' rules refuse or that
    // cannot be read.
    bool Load(std::string* problem = nullptr) { return LoadFrom(DefaultPath(), problem); }
    bool LoadFrom(const std::string& path, std::string* problem = nullptr);
    // Reads a file the user names (an export of another browser), whatever its permissions; a
    // line that is no cookie is skipped. False, with the reason, when it cannot be read or holds
    // no cookie at all.
    bool ImportFrom(const std::string& path, std::string* problem = nullptr);
    // Writes the jar in one step, owner-only. False, with the reason, on a failure.
    bool SaveTo(const std::string& path, std::string* problem = nullptr) const;

    // Under the cookie file's lock (shared by every program of this user): the file is read,
    // `change` applied, and the jar saved when `change` returns true. False, with the reason,
    // when the file could not be read, locked or saved.
    static bool Update(const std::string& path, const std::function<bool(CookieJar&)>& change,
                       std::string* problem = nullptr);

    const std::vector<Cookie>& Cookies() const { return m_cookies; }
    // The cookies a request to `host` carries by their domain.
    std::vector<Cookie> For(std::string_view host) const;
    bool HasFor(std::string_view host) const { return !For(host).empty(); }
    // Adds the cookie, or replaces the one of the same domain, path and name; one that the file
    // format cannot hold (a control character, a tab, no domain or name) is left out.
    void Put(Cookie cookie);
    // Removes the cookies a request to `host` carries and those of its subdomains; their count.
    int Forget(std::string_view host);
    // After a request that carried `sent`: those are replaced by `kept`, what the request's end
    // left of them and what the server set (a cookie the server deleted is gone).
    void Replace(const std::vector<Cookie>& sent, const std::vector<Cookie>& kept);

    // The host of a web address in lower case, without user, port or brackets; empty when it
    // names none.
    static std::string HostOf(std::string_view address);

private:
    bool Parse(const std::string& text);
    std::vector<Cookie> m_cookies;
};
