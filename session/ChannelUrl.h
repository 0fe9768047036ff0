// SPDX-License-Identifier: Apache-2.0
#pragma once
// One alert channel's address as the user wrote it: `scheme://[user:password@]host[:port]/path`
// with options after "?". Parsing never fails loudly: a URL that cannot be used is Valid() ==
// false with the reason. Masked() is the form for windows, output and entries: the password and
// every option value that is not one of the program's own are "***", and with a scheme the
// program does not speak itself (handed to another tool) the user, the host unless it names a
// server, and every path segment are too, since such URLs carry tokens there. A plain value.

#include <map>
#include <optional>
#include <string>
#include <vector>

class ChannelUrl {
public:
    // The program's own options, which hold no secret: shown as they are.
    static constexpr const char* kQuiet = "quiet";
    static constexpr const char* kPriority = "priority";
    static constexpr const char* kTags = "tags";
    static constexpr const char* kEscalate = "escalate";

    explicit ChannelUrl(const std::string& text);

    bool Valid() const { return m_valid; }
    const std::string& Problem() const { return m_problem; }
    const std::string& Text() const { return m_text; }
    std::string Masked() const;

    const std::string& Scheme() const { return m_scheme; } // lower case
    // json/ntfy/mqtt and their secure forms: spoken by the program itself.
    bool IsNative() const;
    // The secure form of a native scheme (the one that ends in "s").
    bool IsSecure() const;
    // The scheme without its secure "s": "json", "ntfy", "mqtt", or the scheme as it is.
    std::string Kind() const;

    const std::string& User() const { return m_user; }
    const std::string& Password() const { return m_password; }
    bool HasLogin() const { return !m_user.empty() || !m_password.empty(); }
    const std::string& Host() const { return m_host; }
    // The port the URL names, or the one its scheme uses.
    int Port() const;
    const std::string& Path() const { return m_path; } // decoded, with its leading "/"
    // The value of option `name` ("?name=value"), when the URL has it.
    std::optional<std::string> Option(const std::string& name) const;
    // The level a `priority` names: 1 to 5, or min, low, default, high, max, urgent; nothing
    // for any other text.
    static std::optional<int> PriorityLevel(std::string_view text);
    // `?escalate=on` (or yes, 1): the channel takes only alarms nobody acknowledged.
    bool ForEscalation() const;
    // The options that are not the program's own, in their order: they belong to the peer.
    std::vector<std::pair<std::string, std::string>> ForeignOptions() const;

    // Every piece of the URL that Masked() hides, longest first, for scrubbing other texts.
    std::vector<std::string> Secrets() const;
    // `text` (a peer's or a library's message) with each of Secrets() as "***".
    std::string Scrub(std::string text) const;

private:
    std::string m_text;
    bool m_valid = false;
    std::string m_problem;
    std::string m_scheme;
    std::string m_user;
    std::string m_password;
    std::string m_host;
    int m_port = -1;
    std::string m_path;
    std::vector<std::pair<std::string, std::string>> m_options;
};
