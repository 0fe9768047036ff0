// SPDX-License-Identifier: Apache-2.0
#pragma once
// Cuts an HTML page into tokens as the standard's tokenizer does, fed block by block as the
// page arrives: text (character references decoded, with the full named table), start and end
// tags, comments and doctypes (skipped), CDATA sections where the sink says foreign content is
// open, and the raw text, RCDATA, script data and plaintext states the sink asks for after a
// start tag. Only what the page's text needs is kept: a tag's name and whether it has a
// `hidden` attribute (and for font the attributes that end foreign content); attribute values
// are skipped. Memory stays a few hundred bytes whatever the page. Owned by one reader, on its
// thread; the sink must outlive it.

#include "engine/text/HtmlTag.h"
#include "engine/text/NamedReferenceMatcher.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class HtmlTokenizer {
public:
    // The state that text after a start tag is read in.
    enum class TextState : std::uint8_t { Data, Rcdata, Rawtext, ScriptData, Plaintext };

    struct StartTag {
        HtmlTag tag;
        std::uint64_t nameHash; // tells apart names that are Unknown
        bool selfClosing;
        bool hidden;         // has a `hidden` attribute
        bool fontAttributes; // has a color, face or size attribute
    };

    class Sink {
    public:
        virtual ~Sink() = default;
        // Text, UTF-8; any run of it may be cut anywhere between characters.
        virtual void Characters(std::string_view text) = 0;
        virtual TextState OnStartTag(const StartTag& tag) = 0;
        virtual void OnEndTag(HtmlTag tag, std::uint64_t nameHash) = 0;
        // True when the current element is not an HTML one (svg or math content), where
        // CDATA sections are read.
        virtual bool InForeignContent() const = 0;
    };

    explicit HtmlTokenizer(Sink& sink) : m_sink(sink) {}

    // The next bytes of the page (UTF-8), cut anywhere.
    void Feed(std::string_view bytes);
    // The page has ended: what is still pending becomes what the end of the input makes of it.
    void Finish();

    // The hash under which the tokenizer names an element (lower-case name).
    static std::uint64_t NameHash(std::string_view lowerName);

private:
    enum class State : std::uint8_t;

    void BeginTag(bool end);
    void AddNameChar(char c);
    void BeginAttribute() { m_attrLength = 0; }
    void AddAttributeChar(char c);
    void EndAttributeName();
    void EmitTag();
    void Emit(std::string_view text) { m_sink.Characters(text); }
    void EmitChar(char c) { m_sink.Characters(std::string_view(&c, 1)); }
    // The numeric character reference just read, as UTF-8.
    void EmitCodePoint(std::uint32_t code);
    void EndNamedReference();
    void EndNumericReference();
    bool AppropriateEndTag() const;
    void FlushEndTagAttempt();

    Sink& m_sink;
    State m_state{};
    State m_returnState{}; // where a character reference or a failed end tag goes back to
    TextState m_textState = TextState::Data;

    // The tag being read.
    bool m_endTag = false;
    bool m_selfClosing = false;
    bool m_hidden = false;
    bool m_fontAttributes = false;
    char m_name[16] = {};
    std::size_t m_nameLength = 0;
    std::uint64_t m_nameHash = 0;
    char m_attr[8] = {};
    std::size_t m_attrLength = 0;
    // The name of the last start tag, for the end tag that ends raw text.
    std::uint64_t m_lastStartHash = 0;
    std::size_t m_lastStartLength = 0;

    // Characters read ahead that may still become text: of "<!" declarations, of end tags in
    // raw text, of character references. Never longer than the longest name that they match.
    std::string m_temp;
    NamedReferenceMatcher m_reference;
    std::uint32_t m_code = 0;
};
