// SPDX-License-Identifier: Apache-2.0
#pragma once
// The options of single web page addresses: `site-options.conf` in the data directory, one
// section a site headed by its address in brackets, with `key = value` lines under it. An
// address without a section is read as every other one (the run's match mode, no extra header,
// the kept login). websites.dat is not touched: the options are keyed by the address as it is
// written there. A value object, loaded, changed and saved by its owner on one thread.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// What one address is read with.
struct SiteOptionSet {
    std::string mode;                 // "source", "text" or "rendered"; empty: the run's mode
    std::vector<std::string> headers; // "Name: value", sent with each request in that order
    bool useLogin = true;             // send the kept cookies of the site's domain

    bool IsDefault() const { return mode.empty() && headers.empty() && useLogin; }
    // The header of that name (ASCII case ignored), as "Name: value", or none.
    std::optional<std::string> Header(std::string_view name) const;
    // The same for any list of "Name: value" lines (a request's headers).
    static std::optional<std::string> HeaderIn(const std::vector<std::string>& headers,
                                               std::string_view name);
};

class SiteOptions {
public:
    static constexpr const char* kFileName = "site-options.conf";
    // The keys of `tarvolk-cli --site-option ADDRESS KEY=VALUE` and of the file.
    static constexpr const char* kMode = "mode";
    static constexpr const char* kHeader = "header";
    static constexpr const char* kLogin = "login";

    // Reads the file of the data directory; a missing or unreadable one leaves no options.
    void Load();
    // Writes the whole file anew in one step; false, with the reason in `problem`, on a failure.
    bool Save(std::string* problem = nullptr) const;
    void LoadFrom(const std::string& path);
    bool SaveTo(const std::string& path, std::string* problem = nullptr) const;

    // The options of an address; the defaults when it has none.
    SiteOptionSet For(const std::string& address) const;

    // Sets one option of an address: `mode` (source, text, rendered; empty or "default" for the
    // run's mode), `header` ("Name: value" adds it or replaces the header of that name, "Name:"
    // removes it, nothing removes every header), `login` (on or off). False, with the reason in
    // `problem`, for an unknown key or a value that is not allowed; nothing changes then.
    bool Set(const std::string& address, std::string_view key, std::string_view value,
             std::string* problem = nullptr);
    // Drops every option of an address.
    void Clear(const std::string& address);

    // The addresses that have options, in the file's order, with their options.
    const std::vector<std::pair<std::string, SiteOptionSet>>& Sites() const { return m_sites; }

    // "mode=text, login=off, header=Accept-Language: de"; "no options" for the defaults.
    static std::string Describe(const SiteOptionSet& options);
    // Why a header line may not be set ("" when it may): a name that is no token, a control
    // character, a header that would carry a secret (Cookie, Authorization) or would break the
    // request's framing.
    static std::string HeaderProblem(std::string_view header);

private:
    SiteOptionSet* Find(const std::string& address);

    std::vector<std::pair<std::string, SiteOptionSet>> m_sites;
};
