// SPDX-License-Identifier: Apache-2.0
#include "PageCache.h"

#include <memory>

namespace {

struct Slot {
    int words = -1;
    int hitEvery = -1;
    std::unique_ptr<CachedPage> page;
};

Slot& TheSlot() {
    static Slot slot;
    return slot;
}

} // namespace

CachedPage& PageOfShape(int words, int hitEvery) {
    Slot& slot = TheSlot();
    if (slot.page && slot.words == words && slot.hitEvery == hitEvery)
        return *slot.page;
    slot.page.reset();
    auto cached = std::make_unique<CachedPage>();
    SyntheticPageSpec spec;
    spec.wordCount = words;
    spec.hitEvery = hitEvery;
    cached->page = MakeSyntheticPage(spec);
    cached->bytes = cached->page.body.size();
    std::string_view body = cached->page.body;
    while (!body.empty()) {
        const std::size_t lf = body.find('\n');
        cached->text.AddLine(body.substr(0, lf));
        body.remove_prefix(lf == std::string_view::npos ? body.size() : lf + 1);
    }
    cached->page.body = std::string();
    slot.words = words;
    slot.hitEvery = hitEvery;
    slot.page = std::move(cached);
    return *slot.page;
}

void ReleaseCachedPage() {
    TheSlot().page.reset();
}
