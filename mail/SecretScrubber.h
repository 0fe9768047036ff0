// SPDX-License-Identifier: Apache-2.0
#pragma once
// SecretScrubber: the secrets of one alert's login and every form they take on the wire, so
// that no reply a server sends back (an echo of AUTH, say) carries them into an entry or the
// transcript. The password is kept as it is, as AUTH LOGIN's base64, as AUTH PLAIN's argument
// and as the base64 it becomes inside any longer base64 text (each of its three alignments).
// Owned by the alert; wiped when the alert ends.

#include <string>
#include <string_view>
#include <vector>

// Overwrites a secret before its memory is let go.
void WipeSecret(std::string& secret);

class SecretScrubber {
public:
    // The shortest piece of a secret that is hidden where a text ends inside it or begins
    // inside it (a text cut from a longer one).
    static constexpr std::size_t kShortestPiece = 3;

    SecretScrubber() = default;
    SecretScrubber(const SecretScrubber&) = delete;
    SecretScrubber& operator=(const SecretScrubber&) = delete;
    SecretScrubber(SecretScrubber&& other) noexcept = default;
    SecretScrubber& operator=(SecretScrubber&& other) noexcept;
    ~SecretScrubber();

    void AddLogin(const std::string& user, const std::string& password);
    void Clear();

    // The text with every secret as "***"; where the text (or a reply line's text after its
    // code) begins with the end of a secret or ends with its beginning, that piece too.
    std::string Scrub(std::string_view text) const;
    // Scrubbed, then cut to `limit` bytes with "..." after a cut: a cut never hides a secret
    // from the scrubbing.
    std::string ScrubAndCut(std::string_view text, std::size_t limit) const;

private:
    void ScrubPieceAtEnd(std::string& text) const;
    void ScrubPieceAtStart(std::string& text, std::size_t start) const;

    std::vector<std::string> m_secrets;
};
