// SPDX-License-Identifier: Apache-2.0
#pragma once
// How the worker and the page renderer (tarvolk-render, the helper program of the rendered
// match mode) talk: the worker writes requests on the helper's standard input, one a line, one
// at a time: `page ADDRESS`, or `login ADDRESS` for a page that carries the kept login, each
// after any number of `header NAME: VALUE` lines, the site's own headers for the requests to
// the page's host. For each page the helper writes one header line on its standard output, and
// for a rendered page then exactly LENGTH bytes of the page's visible text in UTF-8. Before the
// header line of a rendered page come, one a line, `final ADDRESS` when the page ended at
// another address than the one asked for (a redirect), and for a `login` page `cookie LINE`
// for each cookie of the page's host as the browser left it (LINE as in the cookie file:
// secrets, for the worker only). Shared by the helper and the worker that reads it; no code.
//
//   rendered STATUS LENGTH  the page loaded and settled; STATUS is its HTTP status (200 for a
//                           local file)
//   failed REASON           the page could not be opened (the browser's reason)
//   unsettled REASON        the page did not finish loading in the time it was given
//   broken REASON           the browser could not render it (its renderer ended, a bad address)
//
// Its options: --load-timeout-ms N, --quiet-ms N, --settle-ms N, --max-bytes N, --memory-bytes N,
// --cookie-file FILE, then, for one page only, its address instead of the input (which then
// carries the login when a cookie file is given).

namespace RenderProtocol {

inline constexpr const char* kRendered = "rendered";
inline constexpr const char* kFailed = "failed";
inline constexpr const char* kUnsettled = "unsettled";
inline constexpr const char* kBroken = "broken";

inline constexpr const char* kPage = "page";
inline constexpr const char* kLogin = "login";
inline constexpr const char* kHeader = "header";

inline constexpr const char* kFinal = "final";
inline constexpr const char* kCookie = "cookie";

inline constexpr const char* kLoadTimeout = "--load-timeout-ms";
inline constexpr const char* kQuiet = "--quiet-ms";
inline constexpr const char* kSettle = "--settle-ms";
inline constexpr const char* kMaxBytes = "--max-bytes";
inline constexpr const char* kMemoryBytes = "--memory-bytes";
// The kept login's cookie file (CookieJar): its cookies for the host of a page asked for with
// the login go into that page's cookie store before it loads.
inline constexpr const char* kCookieFile = "--cookie-file";

// The helper's name, beside the program or in the installation's libexec folder.
inline constexpr const char* kHelperName = "tarvolk-render";

} // namespace RenderProtocol
