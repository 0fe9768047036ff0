// SPDX-License-Identifier: Apache-2.0
#include "mail/SmtpMessage.h"

#include "core/Utf8.h"

#include <QByteArray>
#include <QDateTime>
#include <QRandomGenerator>

#include <cctype>
#include <vector>

namespace {

// Turns the fields of one alert into the bytes that follow the SMTP DATA command. DataBlock calls
// Build, which writes the header lines, an empty line and the quoted-printable body; DotStuff then
// works on that whole text, and the closing dot comes last. The subject takes a path of its own:
// SubjectText picks the words, OneLine flattens them, and SubjectHeader writes them plain, folded
// or as encoded words. The nesting fixes the order: stuffing has to follow the encoding, because
// soft breaks create new line starts that may begin with a dot.
constexpr std::string_view kCrLf = "\r\n";
constexpr std::string_view kSubjectTail = " - Email Alert";
constexpr std::string_view kFoundAt = " found at ";
// Longest line of quoted-printable text and of a header holding encoded words.
constexpr std::size_t kMaxLine = 76;
// Longest header line that is written as it is (RFC 5322 asks for 78 at most).
constexpr std::size_t kMaxHeaderLine = 78;
// Bytes of subject text per encoded word: 48 base64 characters, a 60-character word.
constexpr std::size_t kBytesPerWord = 36;

// Bytes that may not stand in a header as they are: non-ASCII bytes and control characters
// other than the tab.
bool NeedsEncoding(std::string_view text) {
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c >= 0x7F || (c < 0x20 && c != '\t'))
            return true;
    }
    return false;
}

// Folds a header line before spaces (each continuation line starts with white space), keeping
// every line at kMaxHeaderLine; false when a part between two folding points is too long.
bool FoldAtSpaces(std::string_view line, std::string& out) {
    // A fold may go before a space that a non-space follows, so no line is all white space.
    std::vector<std::string_view> parts;
    // Every part after the first keeps the space it was cut at, so the parts joined give the line
    // back, and a CR LF put before a part needs no white space added.
    std::size_t start = 0;
    for (std::size_t i = 1; i + 1 < line.size(); ++i) {
        if (line[i] == ' ' && line[i + 1] != ' ' && line[i + 1] != '\t') {
            parts.push_back(line.substr(start, i - start));
            start = i;
        }
    }
    parts.push_back(line.substr(start));
    out.clear();
    std::size_t length = 0;
    for (const std::string_view part : parts) {
        // Such a part offers no place to fold, so the caller turns to encoded words. The content
        // of out is then incomplete and must not be used.
        if (part.size() > kMaxHeaderLine)
            return false;
        // Fills each line as far as it goes: after 70 characters a part of 8 still fits, one of 9
        // starts a new line.
        if (length > 0 && length + part.size() > kMaxHeaderLine) {
            out += kCrLf;
            length = 0;
        }
        out += part;
        length += part.size();
    }
    return true;
}

// High half first, in upper-case digits: "=" is 0x3D and becomes "=3D".
std::string HexEscape(unsigned char c) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    return {'=', kHex[c >> 4], kHex[c & 0x0F]};
}

// Takes one line without its line break; an empty one gives just CR LF. The text is split into
// tokens first, a plain character or a whole "=XX", so that a soft break can't fall inside an
// escape.
void EncodeQpLine(std::string_view line, std::string& out) {
    std::vector<std::string> tokens;
    tokens.reserve(line.size());
    for (std::size_t i = 0; i < line.size(); ++i) {
        const auto c = static_cast<unsigned char>(line[i]);
        const bool bLast = i + 1 == line.size();
        // White space at the end of a line could be lost in transport, so the last one is escaped:
        // "a " becomes "a=20". Elsewhere it stays, since a character or the "=" of a soft break
        // follows it.
        const bool bPlain =
            (c >= 33 && c <= 126 && c != '=') || ((c == ' ' || c == '\t') && !bLast);
        tokens.push_back(bPlain ? std::string(1, static_cast<char>(c)) : HexEscape(c));
    }
    std::size_t length = 0;
    for (std::size_t k = 0; k < tokens.size(); ++k) {
        // A soft break needs room for its "=", except after the line's last token.
        const std::size_t limit = k + 1 == tokens.size() ? kMaxLine : kMaxLine - 1;
        // 76 plain characters stay on one line; 77 become 75 and a "=", then the other 2.
        if (length + tokens[k].size() > limit) {
            out += "=\r\n";
            length = 0;
        }
        out += tokens[k];
        length += tokens[k].size();
    }
    out += kCrLf;
}

// The cast matters: isalnum is undefined for the negative values a plain char can hold.
bool IsDomainChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '.';
}

// "Subject: " with the text and its tail, on one line when it fits, folded at spaces when that
// works, else the text as encoded words (the tail stays plain ASCII after them).
std::string EncodedSubject(const std::string& text, std::string_view tail) {
    if (!NeedsEncoding(text)) {
        const std::string line = "Subject: " + text + std::string(tail);
        if (line.size() <= kMaxHeaderLine)
            return line;
        std::string folded;
        if (FoldAtSpaces(line, folded))
            return folded;
    }

    std::string header = "Subject:";
    std::size_t lineLength = header.size();
    std::string_view rest(text);
    while (!rest.empty()) {
        std::size_t cut = utf8::SafeCutPosition(rest, kBytesPerWord);
        if (cut == 0)
            cut = std::min(rest.size(), kBytesPerWord);
        const QByteArray chunk(rest.data(), static_cast<qsizetype>(cut));
        const std::string encoded = "=?UTF-8?B?" + chunk.toBase64().toStdString() + "?=";
        if (lineLength + 1 + encoded.size() > kMaxLine) {
            header += kCrLf;
            lineLength = 0;
        }
        header += ' ';
        header += encoded;
        lineLength += 1 + encoded.size();
        rest.remove_prefix(cut);
    }
    if (lineLength + tail.size() > kMaxLine)
        header += kCrLf; // the tail's leading space folds the header
    header += tail;
    return header;
}

} // namespace

std::string SmtpMessage::SubjectText(const std::string& record, const std::string& word) {
    std::size_t cut = std::string::npos;
    // The word may itself contain the separator, so a match right behind it goes first. For the
    // word "lost found at sea" and the record "lost found at sea found at 5" the cut is 17, where
    // a plain search would stop after "lost".
    if (!word.empty() && record.starts_with(word) &&
        std::string_view(record).substr(word.size()).starts_with(kFoundAt))
        cut = word.size();
    else
        cut = record.find(kFoundAt);
    if (cut != std::string::npos)
        return record.substr(0, cut) + " found";
    const std::size_t found = record.find("found");
    if (found == std::string::npos)
        return record;
    return record.substr(0, found + 5);
}

std::string SmtpMessage::SubjectHeader(const std::string& record, const std::string& word) {
    return EncodedSubject(OneLine(SubjectText(record, word)), kSubjectTail);
}

std::string SmtpMessage::PlainSubjectHeader(std::string_view subject) {
    return EncodedSubject(OneLine(subject), {});
}

std::string SmtpMessage::EncodeQuotedPrintable(std::string_view text) {
    std::string out;
    std::size_t start = 0;
    // Runs one step past the end so the text after the last break is written too; an empty text
    // gives one empty line.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != '\r' && text[i] != '\n')
            continue;
        EncodeQpLine(text.substr(start, i - start), out);
        // CR LF is a single break: without skipping the LF, an extra empty line would appear.
        if (i < text.size() && text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    return out;
}

std::string SmtpMessage::Build(const Fields& fields) {
    std::string message;
    auto header = [&message](std::string_view name, std::string_view value) {
        message += name;
        message += ": ";
        message += OneLine(value);
        message += kCrLf;
    };
    header("Date", fields.date);
    header("From", fields.from);
    header("To", fields.to);
    header("Message-ID", fields.messageId);
    message += fields.subject.empty() ? SubjectHeader(fields.record, fields.word)
                                      : PlainSubjectHeader(fields.subject);
    message += kCrLf;
    header("MIME-Version", "1.0");
    header("Content-Type", "text/plain; charset=UTF-8");
    header("Content-Transfer-Encoding", "quoted-printable");
    message += kCrLf;
    message += EncodeQuotedPrintable(fields.record);
    return message;
}

std::string SmtpMessage::DataBlock(const Fields& fields) {
    // Build's text ends in CR LF, so the dot stands on a line of its own. It is added after the
    // stuffing, which would otherwise double it.
    return DotStuff(Build(fields)) + ".\r\n";
}

std::string SmtpMessage::DotStuff(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 8);
    // The very first character counts as a line start, then whatever follows an LF: ".a" becomes
    // "..a", while "a.b" stays.
    bool bLineStart = true;
    for (const char c : text) {
        if (bLineStart && c == '.')
            out += '.';
        out += c;
        bLineStart = c == '\n';
    }
    return out;
}

// Replaces one for one, so the length is kept and a CR LF leaves two spaces.
std::string SmtpMessage::OneLine(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c == '\r' || c == '\n')
            c = ' ';
    }
    return out;
}

std::string SmtpMessage::CurrentDate() {
    return QDateTime::currentDateTime().toString(Qt::RFC2822Date).toStdString();
}

std::string SmtpMessage::NewMessageId(std::string_view domain) {
    std::string host(domain);
    // The empty test comes first, since front and back need at least one character. A domain such
    // as ".example.com" fails here and the id ends in "@localhost".
    bool bUsable = !host.empty() && host.front() != '.' && host.back() != '.';
    for (const char c : host)
        bUsable = bUsable && IsDomainChar(c);
    if (!bUsable)
        host = "localhost";
    const QByteArray stamp = QByteArray::number(QDateTime::currentMSecsSinceEpoch());
    // The time alone would repeat for two alerts within one millisecond; the 64 random bits set
    // them apart.
    const QByteArray random = QByteArray::number(QRandomGenerator::global()->generate64(), 16);
    // Built by appending: GCC 12 at -O3 warns (-Wrestrict) inside a chain of operator+ here.
    std::string id = "<";
    id.append(stamp.constData(), static_cast<std::size_t>(stamp.size()));
    id += '.';
    id.append(random.constData(), static_cast<std::size_t>(random.size()));
    id += ".tarvolk@";
    id += host;
    id += '>';
    return id;
}
