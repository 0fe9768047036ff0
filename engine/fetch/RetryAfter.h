// SPDX-License-Identifier: Apache-2.0
#pragma once
// The moment a Retry-After header asks a client to wait for: a number of seconds or an HTTP
// date. A plain function, usable on any thread.

#include <ctime>
#include <optional>
#include <string_view>

namespace RetryAfter {

// The moment `value` names, given that the answer came at `now`; none for a value that is
// neither a whole number of seconds nor a date.
std::optional<std::time_t> Until(std::string_view value, std::time_t now);

} // namespace RetryAfter
