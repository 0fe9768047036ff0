// SPDX-License-Identifier: Apache-2.0
#pragma once
// What a page that the program loads in a browser (the page renderer, the window's page pane)
// may reach. A local page reads nothing but its own file and reaches no network; a web page
// (http, https) reaches the web, and opens a web socket only to the host it was loaded from.
// In-page addresses (data:, blob:, about:) are always allowed, as they read nothing; every
// other scheme (file: from a web page, ftp:, mailto:, a custom one) never is. Plain rules on
// addresses already taken apart; the browser glue of each program calls them.

#include <string>

namespace PageAccess {

// An address taken apart: the scheme in lower case, the host, and for a local file its path
// (decoded, cleaned: no "." or ".." parts); the rest does not matter to the rules.
struct Address {
    std::string scheme;
    std::string host;
    std::string path;
};

enum class Use {
    Navigation, // the page or one of its frames goes to the address (a link, a form, a script)
    Resource,   // the page loads it (a script, a style, an image, fetch, XHR, a beacon)
    WebSocket,  // the page opens a web socket to it
};

// True when `page` may use `target` in the given way.
bool Allows(const Address& page, const Address& target, Use use);

// True for a scheme that a page the program loads itself may have: http, https, file.
bool IsPageScheme(const std::string& scheme);

} // namespace PageAccess
