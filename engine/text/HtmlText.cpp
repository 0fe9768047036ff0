// SPDX-License-Identifier: Apache-2.0
#include "engine/text/HtmlText.h"

#include "engine/text/HtmlTextStream.h"
#include "engine/text/LineStore.h"
#include "engine/text/TextLines.h"

#include <utility>

namespace HtmlText {

namespace {

// Turns a whole page or a shown text into lines of a LineStore. Extract gathers the stream's
// batches in a store of its own and copies them on only after Feed and Finish both succeed;
// AppendTextLines does without the tokenizer. Both split with AddLines, which needs each line, the
// last too, to end in LF, or its loop would not advance.
void AddLines(std::string_view text, LineStore& lines) {
    while (!text.empty()) {
        const std::size_t lf = text.find('\n');
        lines.AddLine(text.substr(0, lf));
        text.remove_prefix(lf + 1);
    }
}

} // namespace

Result Extract(std::string_view html, LineStore& lines, const std::function<bool()>& stop) {
    LineStore text;
    HtmlTextStream stream([&](std::string_view batch) {
        if (stop && stop())
            return false;
        AddLines(batch, text);
        return true;
    });
    if (!stream.Feed(html) || !stream.Finish())
        return Result::Stopped;
    LineStore::Reader reader(text);
    std::string_view line;
    while (reader.Next(line))
        lines.AddLine(line);
    return Result::Done;
}

void ReplaceWithText(LineStore& lines) {
    LineStore text;
    // Without a `stop` function each batch is accepted, so the result can only be Done.
    Extract(lines.EndedText(), text);
    std::swap(lines, text);
}

void AppendTextLines(std::string_view text, LineStore& lines) {
    TextLines maker;
    maker.Text(text, true);
    maker.Finish();
    AddLines(maker.Lines(), lines);
}

bool IsPlainTextType(std::string_view mediaType) {
    if (mediaType == "application/json")
        return true;
    // substr shortens itself to what is there, so a type under five bytes just compares unequal.
    return mediaType.substr(0, 5) == "text/" && mediaType != "text/html";
}

} // namespace HtmlText
