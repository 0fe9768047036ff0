// SPDX-License-Identifier: Apache-2.0
#include "mail/SecretScrubber.h"

#include "mail/SmtpReply.h"

#include <QByteArray>

#include <algorithm>

namespace {

constexpr std::string_view kMask = "***";

std::string Base64(std::string_view text) {
    return QByteArray(text.data(), static_cast<qsizetype>(text.size())).toBase64().toStdString();
}

// The base64 characters that stand for `secret` alone when `offset` bytes (0, 1 or 2 of a
// group of three) come before it: the characters that mix in a byte of what is around are
// left out, so the piece is found in any base64 text that holds the secret at that offset.
std::string Base64Core(const std::string& secret, std::size_t offset) {
    std::string padded(offset, '\0');
    padded += secret;
    std::string encoded = Base64(padded);
    const std::size_t bits = 8 * padded.size();
    WipeSecret(padded);
    const std::size_t first = (8 * offset + 5) / 6; // the first character past the padding
    const std::size_t last = bits / 6;              // one past the last whole character
    std::string core = last > first ? encoded.substr(first, last - first) : std::string();
    WipeSecret(encoded);
    return core;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

void WipeSecret(std::string& secret) {
    volatile char* p = secret.data();
    for (std::size_t i = 0; i < secret.size(); ++i)
        p[i] = '\0';
    secret.clear();
}

SecretScrubber& SecretScrubber::operator=(SecretScrubber&& other) noexcept {
    if (this != &other) {
        Clear();
        m_secrets = std::move(other.m_secrets);
    }
    return *this;
}

SecretScrubber::~SecretScrubber() {
    Clear();
}

void SecretScrubber::AddLogin(const std::string& user, const std::string& password) {
    if (password.empty())
        return;
    std::string plain = std::string(1, '\0') + user + std::string(1, '\0') + password;
    m_secrets.push_back(password);
    m_secrets.push_back(Base64(password));
    m_secrets.push_back(Base64(plain));
    WipeSecret(plain);
    for (std::size_t offset = 0; offset < 3; ++offset) {
        std::string core = Base64Core(password, offset);
        if (core.size() >= kShortestPiece)
            m_secrets.push_back(std::move(core));
        else
            WipeSecret(core);
    }
}

void SecretScrubber::Clear() {
    for (std::string& secret : m_secrets)
        WipeSecret(secret);
    m_secrets.clear();
}

std::string SecretScrubber::Scrub(std::string_view view) const {
    std::string text(view);
    if (m_secrets.empty())
        return text;
    // Longest first, so a secret that holds another is masked whole.
    std::vector<const std::string*> order;
    for (const std::string& secret : m_secrets)
        order.push_back(&secret);
    std::sort(order.begin(), order.end(),
              [](const std::string* a, const std::string* b) { return a->size() > b->size(); });
    for (const std::string* secret : order) {
        for (std::size_t at = 0; (at = text.find(*secret, at)) != std::string::npos;
             at += kMask.size())
            text.replace(at, secret->size(), kMask);
    }
    ScrubPieceAtEnd(text);
    ScrubPieceAtStart(text, 0);
    if (text.size() > 4 && IsDigit(text[0]) && IsDigit(text[1]) && IsDigit(text[2]) &&
        (text[3] == ' ' || text[3] == '-'))
        ScrubPieceAtStart(text, 4);
    return text;
}

std::string SecretScrubber::ScrubAndCut(std::string_view view, std::size_t limit) const {
    std::string text = Scrub(view);
    if (text.size() > limit) {
        text.resize(limit);
        text += "...";
    }
    return text;
}

void SecretScrubber::ScrubPieceAtEnd(std::string& text) const {
    // Line ends stay; the piece is looked for before them.
    const std::size_t end = SmtpReply::WithoutLineEnd(text).size();
    std::size_t longest = 0;
    for (const std::string& secret : m_secrets) {
        for (std::size_t n = std::min(secret.size() - 1, end); n >= kShortestPiece; --n) {
            if (text.compare(end - n, n, secret, 0, n) == 0) {
                longest = std::max(longest, n);
                break;
            }
        }
    }
    if (longest > 0)
        text.replace(end - longest, longest, kMask);
}

void SecretScrubber::ScrubPieceAtStart(std::string& text, std::size_t start) const {
    const std::size_t room = text.size() - start;
    std::size_t longest = 0;
    for (const std::string& secret : m_secrets) {
        for (std::size_t n = std::min(secret.size() - 1, room); n >= kShortestPiece; --n) {
            if (text.compare(start, n, secret, secret.size() - n, n) == 0) {
                longest = std::max(longest, n);
                break;
            }
        }
    }
    if (longest > 0)
        text.replace(start, longest, kMask);
}
