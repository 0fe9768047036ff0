// SPDX-License-Identifier: Apache-2.0
#include "core/CookieJar.h"

#include "core/AsciiCase.h"
#include "core/DataDirectory.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <ctime>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::string_view kHttpOnlyPrefix = "#HttpOnly_";
// No cookie file of a person's logins comes near this; a larger one is not read.
constexpr std::size_t kMaxFileBytes = std::size_t{16} << 20;

std::string Reason(int error) {
    return std::error_code(error, std::generic_category()).message();
}

void Tell(std::string* problem, std::string text) {
    if (problem)
        *problem = std::move(text);
}

class Fd {
public:
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int Get() const { return m_fd; }
    bool IsOpen() const { return m_fd >= 0; }

private:
    int m_fd;
};

// The whole of a regular file opened without blocking (a FIFO planted there never stalls a
// read); `followLinks` false refuses a symbolic link in the path's last part.
std::optional<std::string> ReadRegularFile(const std::string& path, bool followLinks,
                                           bool ownerOnly, std::string* problem, bool* missing) {
    int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    if (!followLinks)
        flags |= O_NOFOLLOW;
    const Fd file(::open(path.c_str(), flags));
    if (!file.IsOpen()) {
        if (errno == ENOENT && missing) {
            *missing = true;
            return std::string();
        }
        Tell(problem, errno == ELOOP ? path + " is a symbolic link, which is not followed"
                                     : "cannot open " + path + ": " + Reason(errno));
        return std::nullopt;
    }
    struct stat info {};
    if (::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        Tell(problem, path + " is not a regular file");
        return std::nullopt;
    }
    if (static_cast<std::size_t>(info.st_size) > kMaxFileBytes) {
        Tell(problem, path + " is too large for a cookie file");
        return std::nullopt;
    }
    if (ownerOnly && (info.st_mode & 077) != 0)
        ::fchmod(file.Get(), info.st_mode & 0700);
    std::string text;
    char block[65536];
    for (;;) {
        const ssize_t n = ::read(file.Get(), block, sizeof block);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            Tell(problem, "cannot read " + path + ": " + Reason(errno));
            return std::nullopt;
        }
        if (n == 0)
            break;
        text.append(block, static_cast<std::size_t>(n));
        if (text.size() > kMaxFileBytes) {
            Tell(problem, path + " is too large for a cookie file");
            return std::nullopt;
        }
    }
    return text;
}

bool WriteAll(int fd, const std::string& bytes) {
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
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
    const std::vector<std::string_view> fields = Fields(line);
    if (fields.size() != 7 || fields[0].empty() || fields[5].empty())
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
    bool missing = false;
    const std::optional<std::string> text = ReadRegularFile(path, false, true, problem, &missing);
    m_cookies.clear();
    if (!text)
        return false;
    Parse(*text);
    return true;
}

bool CookieJar::ImportFrom(const std::string& path, std::string* problem) {
    const std::optional<std::string> text = ReadRegularFile(path, true, false, problem, nullptr);
    if (!text)
        return false;
    if (!Parse(*text)) {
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
    static std::atomic<unsigned> counter{0};
    const std::string temporary =
        path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
    std::error_code ec;
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty())
        std::filesystem::create_directories(parent, ec);
    const Fd file(
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!file.IsOpen()) {
        Tell(problem, "cannot create " + temporary + ": " + Reason(errno));
        return false;
    }
    const bool written =
        ::fchmod(file.Get(), 0600) == 0 && WriteAll(file.Get(), text) && ::fsync(file.Get()) == 0;
    const int writeError = errno;
    if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) {
        Tell(problem, "cannot write " + path + ": " + Reason(written ? errno : writeError));
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

bool CookieJar::Update(const std::string& path, const std::function<bool(CookieJar&)>& change,
                       std::string* problem) {
    // The lock is a file of its own: the cookie file itself is replaced at each save.
    const std::string lockPath = path + ".lock";
    std::error_code ec;
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty())
        std::filesystem::create_directories(parent, ec);
    const Fd lock(::open(lockPath.c_str(),
                         O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600));
    struct stat info {};
    if (!lock.IsOpen() || ::fstat(lock.Get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        Tell(problem, "cannot lock " + lockPath + (lock.IsOpen() ? "" : ": " + Reason(errno)));
        return false;
    }
    while (::flock(lock.Get(), LOCK_EX) != 0) {
        if (errno != EINTR) {
            Tell(problem, "cannot lock " + lockPath + ": " + Reason(errno));
            return false;
        }
    }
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
