// SPDX-License-Identifier: Apache-2.0
#pragma once
// The HTML named character references: every name the standard lists (with its ';', and the
// legacy names also without it) and the UTF-8 text it stands for, sorted by the names' bytes.
// The table is generated (scripts/gen-named-references); constant data, usable on any thread.

#include <cstddef>

namespace NamedReferences {

struct Entry {
    const char* name;
    const char* value;
};

extern const Entry kEntries[];
extern const std::size_t kEntryCount;

} // namespace NamedReferences
