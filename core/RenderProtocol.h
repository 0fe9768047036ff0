// SPDX-License-Identifier: Apache-2.0
#pragma once
// What the page renderer (tarvolk-render, the helper program of the rendered match mode) says
// on its standard output: one header line, then, for a rendered page, the page's visible text
// in UTF-8 up to the end. Shared by the helper and the worker that reads it; no code.
//
//   rendered STATUS   the page loaded and settled; STATUS is its HTTP status (200 for a local file)
//   failed REASON     the page could not be opened (the browser's reason)
//   unsettled REASON  the page did not finish loading in the time it was given
//   broken REASON     the browser could not render it (its renderer ended, a bad address)
//
// Its options: --load-timeout-ms N, --quiet-ms N, --settle-ms N, --max-bytes N, --memory-bytes N,
// then the address.

namespace RenderProtocol {

inline constexpr const char* kRendered = "rendered";
inline constexpr const char* kFailed = "failed";
inline constexpr const char* kUnsettled = "unsettled";
inline constexpr const char* kBroken = "broken";

inline constexpr const char* kLoadTimeout = "--load-timeout-ms";
inline constexpr const char* kQuiet = "--quiet-ms";
inline constexpr const char* kSettle = "--settle-ms";
inline constexpr const char* kMaxBytes = "--max-bytes";
inline constexpr const char* kMemoryBytes = "--memory-bytes";
// The kept login's cookie file (CookieJar): its cookies for the page's host go into the
// browser's cookie store before the page loads.
inline constexpr const char* kCookieFile = "--cookie-file";

// The helper's name, beside the program or in the installation's libexec folder.
inline constexpr const char* kHelperName = "tarvolk-render";

} // namespace RenderProtocol
