// SPDX-License-Identifier: Apache-2.0
#include "bench/PageCache.h"

#include <memory>

namespace {

// Keeps one synthetic page in a function-local static slot and builds it anew only when a
// different shape is asked for or the slot was released.
struct Slot {
    SyntheticPageSpec spec;
    std::unique_ptr<CachedPage> page;
};

// A field that shapes the page but is not compared here would let PageOfShape return a page of
// another shape.
bool SameSpec(const SyntheticPageSpec& a, const SyntheticPageSpec& b) {
    return a.bytes == b.bytes && a.wordCount == b.wordCount && a.hitEvery == b.hitEvery &&
           a.asciiWords == b.asciiWords && a.cyrillic == b.cyrillic &&
           a.shortestLine == b.shortestLine && a.longestLine == b.longestLine && a.seed == b.seed &&
           a.lines == b.lines && a.oneLine == b.oneLine;
}

Slot& TheSlot() {
    static Slot slot;
    return slot;
}

} // namespace

CachedPage& PageOfShape(const SyntheticPageSpec& spec) {
    Slot& slot = TheSlot();
    if (slot.page && SameSpec(slot.spec, spec))
        return *slot.page;
    // The old page goes before the next is built, so the two never share memory; references
    // returned earlier dangle from here.
    slot.page.reset();
    auto cached = std::make_unique<CachedPage>();
    cached->page = MakeSyntheticPage(spec);
    cached->bytes = cached->page.body.size();
    std::string_view body = cached->page.body;
    while (!body.empty()) {
        const std::size_t lf = body.find('\n');
        cached->text.AddLine(body.substr(0, lf));
        // A last line without LF takes the whole rest, which ends the loop: "a\nb" adds "a", then
        // "b".
        body.remove_prefix(lf == std::string_view::npos ? body.size() : lf + 1);
    }
    cached->page.body = std::string();
    slot.spec = spec;
    slot.page = std::move(cached);
    return *slot.page;
}

void ReleaseCachedPage() {
    TheSlot().page.reset();
}
