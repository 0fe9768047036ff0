#pragma once
// Letter case of UTF-8 text for the match finder: every code point with a case is mapped by
// Unicode's simple (one to one) mappings, so É/é and Ж/ж fold like A/a; bytes that are not
// valid UTF-8 pass unchanged. Runs of ASCII take a fast path.

#include <string>
#include <string_view>

namespace CaseFold {

std::string Lower(std::string_view text);
std::string Upper(std::string_view text);

} // namespace CaseFold
