// SPDX-License-Identifier: Apache-2.0
#pragma once
// The synthetic page of the last shape a benchmark asked for, already split into a CPageText.
// One page at a time, so that a benchmark that measures memory can drop it first.

#include "bench/SyntheticPage.h"
#include "engine/match/PageText.h"

struct CachedPage {
    SyntheticPage page; // its body is emptied once the lines are in `text`
    CPageText text;
    std::size_t bytes = 0; // the body's size
};

CachedPage& PageOfShape(const SyntheticPageSpec& spec);
void ReleaseCachedPage();
