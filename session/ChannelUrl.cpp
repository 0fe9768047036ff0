// SPDX-License-Identifier: Apache-2.0
#include "session/ChannelUrl.h"

#include "core/AsciiCase.h"
#include "session/QuietHours.h"
#include "session/UrlChannels.h"

#include <QByteArray>

#include <algorithm>
#include <array>
#include <string_view>

namespace {

// Splits a channel URL into scheme, login, host, port, path and options, and checks them against
// what the scheme needs. The constructor does all the parsing and stops at the first problem, so
// the other methods only read the stored parts. Which schemes the program speaks itself comes from
// UrlChannels::Find, and that answer decides both the checks on host and topic and how much Masked
// and Secrets hide. Those two must agree: a piece that Masked newly hides also has to be added to
// Secrets, or Scrub will leave it in other texts.
constexpr const char* kMask = "***";

// Called on pieces after they are split, so an encoded "@", ":" or "&" in a password or option
// value is plain text and not a separator.
std::string Decode(std::string_view text) {
    return QByteArray::fromPercentEncoding(
               QByteArray(text.data(), static_cast<qsizetype>(text.size())))
        .toStdString();
}

bool IsSchemeName(std::string_view scheme) {
    // The cast matters: a byte above 127 may be a negative char, which isalpha and isalnum do not
    // accept.
    if (scheme.empty() || !std::isalpha(static_cast<unsigned char>(scheme.front())))
        return false;
    return std::all_of(scheme.begin(), scheme.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
    });
}

// Decides what is shown and what is passed on: a name listed here appears with its value in
// Masked, is missing from Secrets and is not returned by ForeignOptions.
bool IsOwnOption(std::string_view name) {
    for (const char* own :
         {ChannelUrl::kQuiet, ChannelUrl::kPriority, ChannelUrl::kTags, ChannelUrl::kEscalate})
        if (name == own)
            return true;
    return false;
}

// A host that names a server (a dotted name, an address, localhost) rather than a token.
bool NamesServer(std::string_view host) {
    return host.find('.') != std::string_view::npos || host.starts_with('[') || host == "localhost";
}

} // namespace

// Each return before the end leaves m_valid false and m_problem set, with the parts read so far
// kept. Masked can therefore be called on an invalid URL too; with no scheme read it gives only
// the mask.
ChannelUrl::ChannelUrl(const std::string& text) : m_text(text) {
    if (std::any_of(text.begin(), text.end(),
                    [](char c) { return static_cast<unsigned char>(c) <= ' ' || c == 0x7f; })) {
        m_problem = "a channel URL has no blanks or control characters";
        return;
    }
    const std::size_t separator = text.find("://");
    if (separator == std::string::npos ||
        !IsSchemeName(std::string_view(text).substr(0, separator))) {
        m_problem = "a channel URL begins with its scheme and \"://\"";
        return;
    }
    m_scheme = AsciiCase::ToLower(std::string_view(text).substr(0, separator));
    std::string_view rest = std::string_view(text).substr(separator + 3);
    // The fragment goes first, so a "?" or "/" behind "#" is not taken for a query or a path.
    // m_text still has it.
    rest = rest.substr(0, rest.find('#'));
    if (const std::size_t question = rest.find('?'); question != std::string_view::npos) {
        std::string_view query = rest.substr(question + 1);
        rest = rest.substr(0, question);
        // Empty items are skipped and an item without "=" gets an empty value: "a=1&&b" gives a
        // with "1" and b with "". Repeated names are all kept, in their order.
        while (!query.empty()) {
            const std::size_t amp = query.find('&');
            const std::string_view item = query.substr(0, amp);
            const std::size_t equals = item.find('=');
            if (!item.empty())
                m_options.emplace_back(Decode(item.substr(0, equals)),
                                       equals == std::string_view::npos
                                           ? std::string()
                                           : Decode(item.substr(equals + 1)));
            query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        }
    }
    const std::size_t slash = rest.find('/');
    std::string_view authority = rest.substr(0, slash);
    // A URL without a path gets "/", so m_path begins with "/" from here on. It is decoded as a
    // whole, so an encoded "/" counts as a segment border in the checks below.
    m_path = slash == std::string_view::npos ? std::string("/") : Decode(rest.substr(slash));
    // The last "@" ends the login and the first ":" inside it ends the user, so "ann:p@s:s@host"
    // gives user ann and password "p@s:s".
    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
        const std::string_view userInfo = authority.substr(0, at);
        const std::size_t colon = userInfo.find(':');
        m_user = Decode(userInfo.substr(0, colon));
        if (colon != std::string_view::npos)
            m_password = Decode(userInfo.substr(colon + 1));
        authority = authority.substr(at + 1);
    }
    std::string_view portText;
    if (authority.starts_with('[')) {
        const std::size_t close = authority.find(']');
        if (close == std::string_view::npos) {
            m_problem = "the address in [] of a channel URL has no closing ]";
            return;
        }
        m_host = std::string(authority.substr(1, close - 1));
        if (close + 1 < authority.size()) {
            if (authority[close + 1] != ':') {
                m_problem = "a channel URL has something else than a port after its address";
                return;
            }
            portText = authority.substr(close + 2);
        }
    } else if (const std::size_t colon = authority.rfind(':');
               colon != std::string_view::npos &&
               std::all_of(authority.begin() + static_cast<std::ptrdiff_t>(colon) + 1,
                           authority.end(),
                           [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
        // Only digits after the last ":" make a port here; "host:" has none and leaves the
        // scheme's default. Anything else, such as "12:abc", stays whole in m_host, since a
        // foreign scheme may carry a token there. Native schemes refuse it further down.
        m_host = std::string(authority.substr(0, colon));
        portText = authority.substr(colon + 1);
    } else {
        m_host = std::string(authority);
    }
    if (!portText.empty()) {
        int port = 0;
        for (const char c : portText) {
            port = port * 10 + (c - '0');
            // Stopping here keeps the int from overflowing on a long number: 99999999999 ends the
            // loop at 99999. The length check below also refuses "000080", whose value alone would
            // pass.
            if (port > 65535)
                break;
        }
        if (portText.size() > 5 || port < 1 || port > 65535) {
            m_problem = "the port of a channel URL is a number from 1 to 65535";
            return;
        }
        m_port = port;
    }
    if (m_host.empty()) {
        m_problem = "a channel URL names its host";
        return;
    }
    // The host and topic rules hold for native schemes only; what a foreign scheme puts in these
    // places is for apprise to judge.
    if (IsNative()) {
        if (m_host.find(':') != std::string::npos && !authority.starts_with('[')) {
            m_problem = "the port of a channel URL is a number from 1 to 65535";
            return;
        }
        using Topic = UrlChannels::Scheme::Topic;
        // Find cannot return null here: IsNative has just found either the scheme itself or its
        // name without the "s", and Kind returns the one that was found.
        const Topic topic = UrlChannels::Find(Kind())->topic;
        // True for a path of one or more segments with none empty: "/alerts" and "/home/alerts"
        // pass, while "/", "/alerts/" and "/home//alerts" do not. OneSegment then also refuses
        // "/home/alerts" for its second slash.
        const bool segments =
            m_path.size() >= 2 && m_path.back() != '/' && m_path.find("//") == std::string::npos;
        if ((topic == Topic::Nested && !segments) ||
            (topic == Topic::OneSegment &&
             (!segments || m_path.find('/', 1) != std::string::npos))) {
            m_problem = "a " + m_scheme + " URL names its topic after the host";
            return;
        }
    }
    if (const std::optional<std::string> quiet = Option(kQuiet);
        quiet && !QuietHours::Parse(*quiet)) {
        m_problem = "quiet takes the hours as HH:MM-HH:MM (local time)";
        return;
    }
    // Checked for ntfy alone; under another scheme any priority text is accepted.
    if (const std::optional<std::string> priority = Option(kPriority);
        priority && Kind() == "ntfy" && !PriorityLevel(*priority)) {
        m_problem = "priority takes 1 to 5, or min, low, default, high, max or urgent";
        return;
    }
    if (const std::optional<std::string> escalate = Option(kEscalate)) {
        // The accepted words have to match those in ForEscalation, where a word it does not know
        // counts as off.
        const std::string value = AsciiCase::ToLower(*escalate);
        if (value != "on" && value != "yes" && value != "1" && value != "off" && value != "no" &&
            value != "0") {
            m_problem = "escalate takes on or off";
            return;
        }
    }
    m_valid = true;
}

std::optional<int> ChannelUrl::PriorityLevel(std::string_view text) {
    const std::string name = AsciiCase::ToLower(text);
    // Just one digit is taken as a number, so "5" is 5 while "6", "05" and "10" fall through to
    // the names and give nothing.
    if (name.size() == 1 && name[0] >= '1' && name[0] <= '5')
        return name[0] - '0';
    constexpr std::array<std::pair<std::string_view, int>, 6> kNames = {
        {{"min", 1}, {"low", 2}, {"default", 3}, {"high", 4}, {"max", 5}, {"urgent", 5}}};
    for (const auto& [known, value] : kNames)
        if (name == known)
            return value;
    return std::nullopt;
}

bool ChannelUrl::IsNative() const {
    return UrlChannels::Find(m_scheme) || IsSecure();
}

// A final "s" counts only when the rest is a native scheme: "jsons" is secure because "json" is
// known, while a foreign scheme that happens to end in "s" keeps its full name in Kind.
bool ChannelUrl::IsSecure() const {
    return m_scheme.ends_with('s') &&
           UrlChannels::Find(std::string_view(m_scheme).substr(0, m_scheme.size() - 1));
}

std::string ChannelUrl::Kind() const {
    return IsSecure() ? m_scheme.substr(0, m_scheme.size() - 1) : m_scheme;
}

int ChannelUrl::Port() const {
    // m_port stays -1 unless the URL named a port that passed the range check.
    if (m_port > 0)
        return m_port;
    const std::string kind = Kind();
    if (kind == "mqtt")
        return IsSecure() ? 8883 : 1883;
    return IsSecure() ? 443 : 80;
}

std::optional<std::string> ChannelUrl::Option(const std::string& name) const {
    // The first of several options with the same name wins; Masked and ForeignOptions still go
    // through all of them.
    for (const auto& [key, value] : m_options)
        if (key == name)
            return value;
    return std::nullopt;
}

bool ChannelUrl::ForEscalation() const {
    const std::string value = AsciiCase::ToLower(Option(kEscalate).value_or(""));
    return value == "on" || value == "yes" || value == "1";
}

std::vector<std::pair<std::string, std::string>> ChannelUrl::ForeignOptions() const {
    std::vector<std::pair<std::string, std::string>> foreign;
    for (const auto& option : m_options)
        if (!IsOwnOption(option.first))
            foreign.push_back(option);
    return foreign;
}

std::string ChannelUrl::Masked() const {
    if (m_scheme.empty())
        return kMask;
    const bool native = IsNative();
    std::string out = m_scheme + "://";
    if (HasLogin()) {
        // A native scheme shows its user as it is. For a foreign one the user may be a token, so
        // it is masked, but an empty user stays empty to keep the URL's shape.
        out += native ? m_user : std::string(m_user.empty() ? "" : kMask);
        if (!m_password.empty())
            out += std::string(":") + kMask;
        out += '@';
    }
    const bool hostShown = native || NamesServer(m_host);
    if (hostShown) {
        // The parser took the brackets off an IPv6 address; they are put back so its colons cannot
        // be confused with the one before the port.
        out += m_host.find(':') != std::string::npos ? "[" + m_host + "]" : m_host;
        if (m_port > 0)
            out += ":" + std::to_string(m_port);
    } else {
        out += kMask;
    }
    if (native) {
        out += m_path == "/" ? std::string() : m_path;
    } else if (m_path.size() > 1) {
        std::string_view path = std::string_view(m_path).substr(1);
        while (true) {
            const std::size_t slash = path.find('/');
            out += '/';
            if (!path.substr(0, slash).empty())
                out += kMask;
            if (slash == std::string_view::npos)
                break;
            path = path.substr(slash + 1);
        }
    }
    char join = '?';
    // Option names are shown for every scheme, and only values are masked, so a user can still
    // tell which option is meant.
    for (const auto& [key, value] : m_options) {
        out += join + key + "=" + (IsOwnOption(key) ? value : std::string(kMask));
        join = '&';
    }
    return out;
}

std::vector<std::string> ChannelUrl::Secrets() const {
    std::vector<std::string> secrets;
    // Pieces of fewer than two characters are left out, as scrubbing a single letter would mask it
    // throughout an ordinary message.
    const auto add = [&secrets](const std::string& piece) {
        if (piece.size() >= 2)
            secrets.push_back(piece);
    };
    add(m_password);
    // Follows Masked: user, host and path are secrets only under a foreign scheme, and a host that
    // names a server is not one even there.
    if (!IsNative()) {
        add(m_user);
        if (!NamesServer(m_host))
            add(m_host);
        std::string_view path = m_path;
        while (!path.empty()) {
            const std::size_t slash = path.find('/');
            add(std::string(path.substr(0, slash)));
            path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        }
    }
    for (const auto& [key, value] : m_options)
        if (!IsOwnOption(key))
            add(value);
    // Also as they stand in the URL, percent-encoded.
    const std::size_t decoded = secrets.size();
    // The loop appends to the vector it reads, so it goes by index and stops at the count taken
    // before; the encoded forms are not encoded again.
    for (std::size_t i = 0; i < decoded; ++i) {
        const QByteArray encoded = QByteArray::fromStdString(secrets[i]).toPercentEncoding();
        if (encoded.toStdString() != secrets[i])
            secrets.push_back(encoded.toStdString());
    }
    // Longest first, because one secret may be part of another: with "abc" replaced before
    // "abcdef", the rest "def" would stay readable.
    std::sort(secrets.begin(), secrets.end(),
              [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    return secrets;
}

std::string ChannelUrl::Scrub(std::string text) const {
    for (const std::string& secret : Secrets())
        for (std::size_t at; (at = text.find(secret)) != std::string::npos;)
            text.replace(at, secret.size(), kMask);
    return text;
}
