// SPDX-License-Identifier: Apache-2.0
#include "mail/SmtpMessage.h"

#include "core/Utf8.h"
#include "tests/mail/MailText.h"

#include <QString>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

// Checks the texts an SMTP mail is put together from: quoted-printable bodies, subject headers,
// the whole message, the dot-stuffed data block and the message id. Encoders are tested from two
// sides, against exact expected bytes and by decoding the result back with the helpers from
// MailText.h, so a case stays useful even where the exact output is not spelled out. The body
// encoder runs over a parameter table, the subject tests over local lists of cases. Texts are
// plain byte strings, with UTF-8 written as hex escapes.
struct QpCase {
    const char* name;
    std::string text;
    // Left empty when the exact output is not pinned down; the case then still goes through the
    // line end, line length and round trip checks.
    std::string encoded;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// QpCase. It keeps reports to the case's name instead of texts of up to 1001 bytes.
void PrintTo(const QpCase& c, std::ostream* os) {
    *os << c.name;
}

class QuotedPrintable : public ::testing::TestWithParam<QpCase> {};

TEST_P(QuotedPrintable, EncodesAndDecodesBack) {
    const QpCase& c = GetParam();
    const std::string encoded = SmtpMessage::EncodeQuotedPrintable(c.text);
    if (!c.encoded.empty()) {
        EXPECT_EQ(encoded, c.encoded);
    }
    EXPECT_TRUE(OnlyCrLfLineEnds(encoded));
    // The 76 characters include the '=' of a soft break but not the CR LF: 80 times 'x' is cut
    // into 75 plus '=' and a second line of 5.
    for (const std::string& line : SplitCrLf(encoded))
        EXPECT_LE(line.size(), 76u) << line;
    std::string expected = c.text;
    // Line breaks of any kind come back as CR LF.
    std::string normalised;
    // The CR of a CR LF pair is skipped and its LF then adds the pair, so a pair counts as one
    // break: "a\r\nb\rc\nd" becomes "a\r\nb\r\nc\r\nd". The check of i + 1 keeps a CR at the very
    // end from looking past the text.
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (expected[i] == '\r' && i + 1 < expected.size() && expected[i + 1] == '\n')
            continue;
        if (expected[i] == '\r' || expected[i] == '\n')
            normalised += "\r\n";
        else
            normalised += expected[i];
    }
    // The encoder closes the text with a CR LF that normalised does not have, so this holds only
    // because decoding drops that last one.
    EXPECT_EQ(DecodeQuotedPrintable(encoded), normalised);
}

// The lengths sit right at the limit. 76 characters with nothing after them need no soft break.
// After 74 characters a three-character escape would end at column 77, so the '=' of the soft
// break takes column 75 and the whole "=E2=82=AC" moves to the next line. A space before a line
// end becomes "=20", since mail transport may strip trailing blanks. The last argument turns each
// name into the test's suffix, so names must be unique and free of spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Texts, QuotedPrintable,
    ::testing::Values(QpCase{"PlainAscii", "word found at http://example.org/?a=1&b=100%",
                             "word found at http://example.org/?a=3D1&b=3D100%\r\n"},
                      QpCase{"Utf8Bytes",
                             "stra\xC3\x9F"
                             "e",
                             "stra=C3=9Fe\r\n"},
                      QpCase{"TrailingSpaceEncoded", "end ", "end=20\r\n"},
                      QpCase{"LineBreaksOfEveryKind", "a\r\nb\rc\nd", "a\r\nb\r\nc\r\nd\r\n"},
                      QpCase{"SoftBreakAt76", std::string(80, 'x'),
                             std::string(75, 'x') + "=\r\n" + std::string(5, 'x') + "\r\n"},
                      QpCase{"ExactlySeventySix", std::string(76, 'y'),
                             std::string(76, 'y') + "\r\n"},
                      QpCase{"EscapeNeverSplit", std::string(74, 'z') + "\xE2\x82\xAC",
                             std::string(74, 'z') + "=\r\n=E2=82=AC\r\n"},
                      QpCase{"LongRecord", std::string(997, 'q') + " \t=\x80", ""}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

TEST(SmtpMessage, SubjectTextIsTheWordAndFound) {
    struct Case {
        std::string record;
        std::string word;
        std::string subject;
    };
    // The "foundation" and "founder" cases show that the first "found" in a record is not simply
    // taken as the end: the known word, or else " found at ", decides. Only a record without "
    // found at " is cut behind a plain "found", so "unfounded" gives "unfound". The match is
    // case-sensitive, which is why "Found nothing" comes back whole.
    const std::vector<Case> cases{
        {"Tarvolk found at http://example.org/ in the following html text: tarvolk found",
         "Tarvolk", "Tarvolk found"},
        {"foundation found at http://example.org/ in the following html text: x", "foundation",
         "foundation found"},
        {"founder found at x", "", "founder found"},
        // A word that holds " found at " itself: the known word decides.
        {"a found at b found at http://example.org/ in the following html text: x", "a found at b",
         "a found at b found"},
        // A record not of the program's form.
        {"Found nothing", "", "Found nothing"},
        {"unfounded", "", "unfound"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SmtpMessage::SubjectText(c.record, c.word), c.subject) << c.record;
}

TEST(SmtpMessage, AsciiSubjectStaysAsItIs) {
    EXPECT_EQ(SmtpMessage::SubjectHeader("100% found at http://example.org/ in ..."),
              "Subject: 100% found - Email Alert");
    // CR and LF each turn into a space, hence the two spaces between a and b. Left in place, they
    // would end the header line and let the rest of the record pass for another field.
    EXPECT_EQ(SmtpMessage::SubjectHeader("a\r\nb found at x"), "Subject: a  b found - Email Alert");
    // The fixed text, with the two spaces that surround the word, is 29 characters, so the word
    // gets 49 and the header is exactly 78 long: the longest that must stay on one line.
    const std::string longest(78 - std::string("Subject:  found - Email Alert").size(), 'w');
    EXPECT_EQ(SmtpMessage::SubjectHeader(longest + " found at x"),
              "Subject: " + longest + " found - Email Alert");
}

// Header lines longer than 78 characters are folded; what a reader unfolds and decodes is the
// subject as it would have been on one line.
TEST(SmtpMessage, LongSubjectsAreFolded) {
    struct Case {
        const char* name;
        std::string word;
        // True where the subject has to be written as base64 encoded words, false where folding at
        // its own spaces is enough.
        bool encoded;
    };
    // Gives "word0 word1 ... word29", 199 characters with a space at least every seventh, so each
    // line finds a place to fold.
    std::string phrase;
    for (int i = 0; i < 30; ++i)
        phrase += (i ? " " : "") + std::string("word") + std::to_string(i);
    // 1100 letters without a space offer no place to fold, so plain ASCII is encoded here too. The
    // control characters are passed with their length of 18, because a constructor that takes only
    // the pointer would stop at the zero byte after "nul".
    const std::vector<Case> cases{
        {"phrase folds at its spaces", phrase, false},
        {"double spaces never leave a blank line", "a  " + std::string(70, 'b') + "  c", false},
        {"one long ASCII word", std::string(1100, 'x'), true},
        {"control characters", std::string("bell\x07 nul\0 esc\x1b[2J", 18), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string header = SmtpMessage::SubjectHeader(c.word + " found at x", c.word);
        EXPECT_TRUE(OnlyCrLfLineEnds(header));
        const auto lines = SplitCrLf(header);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            EXPECT_LE(lines[i].size(), 78u) << lines[i];
            EXPECT_NE(lines[i].find_first_not_of(" \t"), std::string::npos);
            // A continuation line must begin with a blank, or a mail reader would take it for the
            // start of a new header field.
            if (i > 0) {
                EXPECT_EQ(lines[i].front(), ' ') << lines[i];
            }
            // Where char is signed, bytes from 0x80 up are negative and fail the first comparison;
            // where it is unsigned they fail the second. Tabs fail as well, so a fold has to use a
            // space.
            for (const char ch : lines[i]) {
                EXPECT_TRUE(ch >= 0x20 && ch < 0x7F) << lines[i];
            }
        }
        EXPECT_EQ(header.find("=?UTF-8?B?") != std::string::npos, c.encoded);
        EXPECT_EQ(DecodeHeaderValue(header), "Subject: " + c.word + " found - Email Alert");
    }
}

TEST(SmtpMessage, NonAsciiSubjectIsEncodedAndFolded) {
    // The literal is split after \x9F because a hex escape takes every hex digit that follows, and
    // the 'e' would become part of it.
    const std::string word = "Stra\xC3\x9F"
                             "e \xE2\x82\xAC " +
                             std::string(60, 'w') + " \xC3\xA9";
    const std::string header = SmtpMessage::SubjectHeader(word + " found at http://example.org/");
    // rfind with position 0 can match only at the start, so this is a test for the prefix; the
    // result is 0 or npos.
    EXPECT_EQ(header.rfind("Subject: =?UTF-8?B?", 0), 0u) << header;
    EXPECT_TRUE(OnlyCrLfLineEnds(header));
    const auto lines = SplitCrLf(header);
    EXPECT_GT(lines.size(), 1u);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Lines that hold encoded words have a tighter limit than the 78 characters of other
        // header lines.
        EXPECT_LE(lines[i].size(), 76u) << lines[i];
        if (i > 0) {
            EXPECT_EQ(lines[i].front(), ' ');
        }
    }
    EXPECT_EQ(DecodeHeaderValue(header), "Subject: " + word + " found - Email Alert");
    // No encoded word holds half a character.
    for (std::size_t at = 0; (at = header.find("=?UTF-8?B?", at)) != std::string::npos; ++at) {
        // The opening "=?UTF-8?B?" is 10 characters long, so the base64 text runs from at + 10 up
        // to the next "?=".
        const std::size_t end = header.find("?=", at + 10);
        const QByteArray bytes = QByteArray::fromBase64(
            QByteArray::fromStdString(header.substr(at + 10, end - at - 10)));
        // fromUtf8 puts a replacement character in place of a broken sequence, so a word that ends
        // inside a character does not come back as the same bytes.
        EXPECT_TRUE(QString::fromUtf8(bytes).toUtf8() == bytes);
    }
}

// Where a character of two, three or four bytes would stand across the place an encoded word
// ends, the word ends before it: each word is whole UTF-8 on its own, for any offset.
TEST(SmtpMessage, EncodedWordsNeverSplitACharacter) {
    const std::vector<std::string> characters{"\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x93\x88"};
    for (const std::string& character : characters) {
        // Zero to three leading letters shift the characters against the fixed places where an
        // encoded word can end, which covers each alignment of a character of up to four bytes.
        for (std::size_t offset = 0; offset < 4; ++offset) {
            std::string word(offset, 'a');
            for (int i = 0; i < 40; ++i)
                word += character;
            SCOPED_TRACE(std::to_string(character.size()) + " bytes, offset " +
                         std::to_string(offset));
            const std::string header =
                SmtpMessage::SubjectHeader(word + " found at http://example.org/");
            EXPECT_EQ(DecodeHeaderValue(header), "Subject: " + word + " found - Email Alert");
            std::size_t words = 0;
            for (std::size_t at = 0; (at = header.find("=?UTF-8?B?", at)) != std::string::npos;
                 ++at, ++words) {
                const std::size_t end = header.find("?=", at + 10);
                const QByteArray bytes = QByteArray::fromBase64(
                    QByteArray::fromStdString(header.substr(at + 10, end - at - 10)));
                EXPECT_TRUE(utf8::IsValid(bytes.toStdString())) << header.substr(at, end - at);
            }
            // At least three words means at least two inner borders were looked at. Without this
            // the loop could pass on a header that held no encoded word at all.
            EXPECT_GT(words, 2u);
        }
    }
}

TEST(SmtpMessage, BuildHasTheHeaderFieldsAndTheEncodedRecord) {
    SmtpMessage::Fields fields;
    fields.from = "alerts@example.org";
    fields.to = "me@example.net";
    fields.record = "caf\xC3\xA9 found at http://example.org/ in the following html text: ok";
    fields.date = "18 Dec 2025 09:18:00 +0000";
    fields.messageId = "<1.2@example.org>";
    const std::string message = SmtpMessage::Build(fields);
    // Adding 2 keeps the CR LF of the last header line, so that field can be matched with its line
    // end like the others; the body starts behind all 4 bytes. Were the blank line absent, npos +
    // 2 would wrap round to 1 and the searches in head would fail.
    const std::string head = message.substr(0, message.find("\r\n\r\n") + 2);
    const std::string body = message.substr(message.find("\r\n\r\n") + 4);
    EXPECT_NE(head.find("Date: 18 Dec 2025 09:18:00 +0000\r\n"), std::string::npos);
    EXPECT_NE(head.find("From: alerts@example.org\r\n"), std::string::npos);
    EXPECT_NE(head.find("To: me@example.net\r\n"), std::string::npos);
    EXPECT_NE(head.find("Message-ID: <1.2@example.org>\r\n"), std::string::npos);
    EXPECT_NE(head.find("MIME-Version: 1.0\r\n"), std::string::npos);
    EXPECT_NE(head.find("Content-Type: text/plain; charset=UTF-8\r\n"), std::string::npos);
    EXPECT_NE(head.find("Content-Transfer-Encoding: quoted-printable\r\n"), std::string::npos);
    EXPECT_EQ(body, "caf=C3=A9 found at http://example.org/ in the following html text: ok\r\n");
}

TEST(SmtpMessage, DataBlockIsDotStuffedAndTerminated) {
    // A dot at the start of a line is doubled, on the first line and on a last line without CR LF
    // too: "..c" becomes "...c" and "b" stays. A line of a single dot would otherwise end the mail
    // early.
    EXPECT_EQ(SmtpMessage::DotStuff(".a\r\nb\r\n..c\r\n."), "..a\r\nb\r\n...c\r\n..");
    SmtpMessage::Fields fields;
    fields.record = ".net found at x";
    const std::string block = SmtpMessage::DataBlock(fields);
    // Covers the joint between header and body: the first body line is stuffed although it follows
    // the blank line, while the closing dot stays single.
    EXPECT_NE(block.find("\r\n\r\n..net found at x\r\n.\r\n"), std::string::npos);
    EXPECT_TRUE(block.ends_with("\r\n.\r\n"));
}

TEST(SmtpMessage, MessageIdUsesAUsableDomain) {
    const std::string id = SmtpMessage::NewMessageId("example.org");
    EXPECT_EQ(id.front(), '<');
    EXPECT_TRUE(id.ends_with("@example.org>"));
    EXPECT_NE(id, SmtpMessage::NewMessageId("example.org"));
    // The domain ends up inside a header line, so one with a blank, '>' and a line break is
    // replaced by localhost instead of being copied in.
    EXPECT_TRUE(SmtpMessage::NewMessageId("bad domain>\r\n").ends_with("@localhost>"));
    EXPECT_FALSE(SmtpMessage::CurrentDate().empty());
}

} // namespace
