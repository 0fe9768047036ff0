// SPDX-License-Identifier: Apache-2.0
#include "core/PageAccess.h"

#include "core/AsciiCase.h"

namespace PageAccess {

namespace {

bool IsWeb(const std::string& scheme) {
    return scheme == "http" || scheme == "https";
}

// Addresses whose content is in the page already: nothing is read, nothing is sent.
bool IsInPage(const std::string& scheme) {
    return scheme == "data" || scheme == "blob" || scheme == "about";
}

} // namespace

bool IsPageScheme(const std::string& scheme) {
    return IsWeb(scheme) || scheme == "file";
}

bool Allows(const Address& page, const Address& target, Use use) {
    if (use == Use::WebSocket) {
        // Only back to where the page came from; never from a local page.
        const bool socketScheme =
            target.scheme == "ws" || target.scheme == "wss" || IsWeb(target.scheme);
        return IsWeb(page.scheme) && socketScheme && !page.host.empty() &&
               AsciiCase::Equal(page.host, target.host);
    }
    if (IsInPage(target.scheme))
        return true;
    if (page.scheme == "file")
        return target.scheme == "file" && !page.path.empty() && target.path == page.path;
    if (IsWeb(page.scheme))
        return IsWeb(target.scheme);
    return false;
}

} // namespace PageAccess
