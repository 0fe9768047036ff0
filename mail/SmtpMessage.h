// SPDX-License-Identifier: Apache-2.0
#pragma once
// SmtpMessage: the text of one email alert as it goes on the wire after DATA: the header
// (Date, From, To, Message-ID, Subject, MIME fields), the match record encoded as
// quoted-printable, dot-stuffed, with CR LF line ends only. Pure functions, no state.

#include <string>
#include <string_view>

class SmtpMessage {
public:
    struct Fields {
        std::string from;      // the FROM address as entered
        std::string to;        // the TO address as entered
        std::string record;    // the match record the alert reports
        std::string word;      // the search word the record begins with; may be empty
        std::string date;      // an RFC 5322 date
        std::string messageId; // "<...@...>"
        // The whole subject, as it stands; empty: the record's subject with " - Email Alert".
        std::string subject;
    };

    // The search word and " found": the record up to the " found at " that follows the word
    // (the first " found at " when the word is not known). A record without " found at " gives
    // the text up to and including its first "found", or the whole record.
    static std::string SubjectText(const std::string& record, const std::string& word = {});
    // "Subject: <subject text> - Email Alert", on one line when it fits in 78 characters. A
    // longer one is folded at its spaces; a subject text with non-ASCII bytes or control
    // characters, or one that cannot be folded into lines of 78, is written as RFC 2047 encoded
    // words (UTF-8, base64), folded so no line passes 76 characters.
    static std::string SubjectHeader(const std::string& record, const std::string& word = {});
    // The header of a subject given whole, by the same rules.
    static std::string PlainSubjectHeader(std::string_view subject);
    // Quoted-printable (RFC 2045) with CR LF line ends and soft breaks keeping lines at 76
    // characters at most. Any CR LF, lone CR or lone LF of the text is a line break.
    static std::string EncodeQuotedPrintable(std::string_view text);
    // Header and body, CR LF after every line, not yet dot-stuffed.
    static std::string Build(const Fields& fields);
    // A line of the data that begins with "." gets one more in front; then the final ".".
    static std::string DataBlock(const Fields& fields);
    static std::string DotStuff(std::string_view text);
    // A header value or command argument from outside on one line: CR and LF become spaces.
    static std::string OneLine(std::string_view text);
    // The current local time as an RFC 5322 date and a fresh Message-ID for a domain.
    static std::string CurrentDate();
    static std::string NewMessageId(std::string_view domain);
};
