// SPDX-License-Identifier: Apache-2.0
// The rules of what a page in the program's browsers may reach, as a table of the kind of page
// against the address it asks for and how.
#include "core/PageAccess.h"

#include <gtest/gtest.h>

namespace {

using PageAccess::Address;
using PageAccess::Use;

const Address kWeb{"http", "news.example", "/"};
const Address kSecureWeb{"https", "news.example", "/"};
const Address kLocal{"file", "", "/home/u/page.html"};
const Address kInline{"data", "", ""};

TEST(PageAccessTest, WhatEachKindOfPageMayReach) {
    const struct {
        const char* name;
        Address page;
        Address target;
        Use use;
        bool allowed;
    } cases[] = {
        // A web page: the web, in-page addresses, a socket home; no file, no other scheme.
        {"web: http resource", kWeb, {"http", "cdn.example", "/a.js"}, Use::Resource, true},
        {"web: https frame", kWeb, {"https", "other.example", "/"}, Use::Navigation, true},
        {"web: data frame", kWeb, {"data", "", ""}, Use::Navigation, true},
        {"web: blob resource", kSecureWeb, {"blob", "", ""}, Use::Resource, true},
        {"web: about:blank frame", kWeb, {"about", "", ""}, Use::Navigation, true},
        {"web: file resource", kWeb, {"file", "", "/etc/passwd"}, Use::Resource, false},
        {"web: file navigation", kSecureWeb, {"file", "", "/etc/passwd"}, Use::Navigation, false},
        {"web: ftp", kWeb, {"ftp", "news.example", "/"}, Use::Resource, false},
        {"web: mailto", kWeb, {"mailto", "", ""}, Use::Navigation, false},
        {"web: custom scheme", kWeb, {"steam", "run", ""}, Use::Navigation, false},
        {"web: javascript", kWeb, {"javascript", "", ""}, Use::Navigation, false},
        {"web: socket home", kWeb, {"ws", "NEWS.example", "/live"}, Use::WebSocket, true},
        {"web: secure socket home", kSecureWeb, {"wss", "news.example", "/"}, Use::WebSocket, true},
        {"web: socket elsewhere", kWeb, {"ws", "collect.example", "/"}, Use::WebSocket, false},
        {"web: ws as a resource", kWeb, {"ws", "news.example", "/"}, Use::Resource, false},
        // A local page: itself only, and in-page addresses; no network, no other file.
        {"local: itself", kLocal, {"file", "", "/home/u/page.html"}, Use::Navigation, true},
        {"local: itself as a resource",
         kLocal,
         {"file", "", "/home/u/page.html"},
         Use::Resource,
         true},
        {"local: another file", kLocal, {"file", "", "/etc/passwd"}, Use::Resource, false},
        {"local: a file beside it",
         kLocal,
         {"file", "", "/home/u/page.htm"},
         Use::Navigation,
         false},
        {"local: data", kLocal, {"data", "", ""}, Use::Resource, true},
        {"local: http", kLocal, {"http", "127.0.0.1", "/"}, Use::Resource, false},
        {"local: https navigation", kLocal, {"https", "news.example", "/"}, Use::Navigation, false},
        {"local: socket", kLocal, {"ws", "127.0.0.1", "/"}, Use::WebSocket, false},
        {"local: socket to a file host", kLocal, {"ws", "", "/"}, Use::WebSocket, false},
        {"local: mailto", kLocal, {"mailto", "", ""}, Use::Navigation, false},
        // A page of no address of its own (a built-in page): in-page addresses only.
        {"inline: data", kInline, {"data", "", ""}, Use::Resource, true},
        {"inline: http", kInline, {"http", "127.0.0.1", "/"}, Use::Resource, false},
        {"inline: file", kInline, {"file", "", "/etc/passwd"}, Use::Navigation, false},
        {"inline: socket", kInline, {"ws", "", "/"}, Use::WebSocket, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PageAccess::Allows(c.page, c.target, c.use), c.allowed);
    }
}

} // namespace
