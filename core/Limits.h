// SPDX-License-Identifier: Apache-2.0
#pragma once
// The program's fixed limits, each written once: the length of the two lists a run uses, the
// bounds of the search rate and the longest text of an email setting. The dialogs, the start
// command, the match finder and tarvolk-cli all read them from here.

#include <cstddef>

namespace Limits {

// A run monitors at most this many sites and searches for at most this many words; the match
// finder's table of reported records is this size.
inline constexpr int kMaxSites = 20;
inline constexpr int kMaxWords = 100;

// The search rate in seconds, as the rate dialog offers it; a run that finds no rate (0) or a
// negative one uses kDefaultRate. `tarvolk-cli --rate` also takes 0, for no pause at all.
inline constexpr int kMinRate = 10;
inline constexpr int kMaxRate = 9999;
inline constexpr int kDefaultRate = 10;

// The SMTP server, FROM and TO fields of the email dialog hold at most this many characters.
inline constexpr int kMaxEmailFieldLength = 50;

// A record keeps at most this many bytes of its line.
inline constexpr std::size_t kMaxMatchLength = 1000;

// The most a page may bring, downloaded or rendered, before it is cut.
inline constexpr std::size_t kMaxPageBytes = std::size_t{256} << 20;

} // namespace Limits
