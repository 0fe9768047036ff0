// SPDX-License-Identifier: Apache-2.0
// The pieces the SMTP sender is built from, on their own: the server entry, the reading of
// replies and EHLO extensions, and the scrubbing of a login's secrets from what a server says.
#include "mail/SecretScrubber.h"
#include "mail/SmtpReply.h"
#include "mail/SmtpServerAddress.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string Base64(const std::string& text) {
    return QByteArray::fromStdString(text).toBase64().toStdString();
}

TEST(SmtpServerAddress, Entries) {
    struct Case {
        std::string entry;
        std::string host;
        int port;
        bool valid;
    };
    const std::vector<Case> cases{
        {"mail.example.org", "mail.example.org", 25, true},
        {"mail.example.org:2525", "mail.example.org", 2525, true},
        {"127.0.0.1:587", "127.0.0.1", 587, true},
        {"[::1]:2525", "::1", 2525, true},
        {"[::1]", "::1", 25, true},
        {"::1", "::1", 25, true},
        {"mail.example.org:", "", 0, false},
        {"mail.example.org:0", "", 0, false},
        {"mail.example.org:65536", "", 0, false},
        {"mail.example.org:25x", "", 0, false},
        {"mail.example.org:+25", "", 0, false},
        {"[::1]2525", "", 0, false},
        {":25", "", 0, false},
        {"", "", 0, false},
    };
    for (const Case& c : cases) {
        const SmtpServerAddress server = SmtpServerAddress::Parse(c.entry);
        EXPECT_EQ(server.valid, c.valid) << c.entry;
        if (c.valid) {
            EXPECT_EQ(server.host, c.host) << c.entry;
            EXPECT_EQ(server.port, c.port) << c.entry;
        }
    }
}

TEST(SmtpReply, LinesAndCodes) {
    EXPECT_FALSE(SmtpReply::IsLastLine("250-SIZE\r\n"));
    EXPECT_TRUE(SmtpReply::IsLastLine("250 ok\r\n"));
    EXPECT_TRUE(SmtpReply::IsLastLine("250\r\n"));
    EXPECT_TRUE(SmtpReply::IsLastLine("garbage-line\r\n"));
    EXPECT_TRUE(SmtpReply::IsLastLine(""));
    EXPECT_EQ(SmtpReply::Code({"451-4.7.1 wait\r\n", "451 4.7.1 later\r\n"}), 451);
    EXPECT_EQ(SmtpReply::Code({"25\r\n"}), 0);
    EXPECT_EQ(SmtpReply::Code({"2x0 ok\r\n"}), 0);
    EXPECT_EQ(SmtpReply::Code({}), 0);
    EXPECT_TRUE(SmtpReply::MentionsStartTls({"530-5.7.0 Must issue a\r\n", "530 starttls\r\n"}));
    EXPECT_FALSE(SmtpReply::MentionsStartTls({"530 5.7.0 Authentication required\r\n"}));
    EXPECT_EQ(SmtpReply::Text({"550-5.1.1 no such\r\n", "550 5.1.1 user\x01\r\n"}),
              "550-5.1.1 no such 5.1.1 user?");
}

TEST(SmtpReply, EhloExtensions) {
    const std::vector<std::string> ehlo{"250-mail.example.org hello\r\n", "250-starttls\r\n",
                                        "250-AUTH=login\r\n", "250-AUTH PLAIN CRAM-MD5\r\n",
                                        "250 STARTTLSX\r\n"};
    const std::vector<std::string> extensions = SmtpReply::Extensions(ehlo);
    EXPECT_TRUE(SmtpReply::Offers(extensions, "STARTTLS"));
    EXPECT_FALSE(SmtpReply::Offers(extensions, "STARTTL"));
    EXPECT_EQ(SmtpReply::AuthMethods(extensions),
              (std::vector<std::string>{"LOGIN", "PLAIN", "CRAM-MD5"}));
    // The greeting line names no extension, whatever it says.
    EXPECT_FALSE(SmtpReply::Offers(SmtpReply::Extensions({"250 STARTTLS\r\n"}), "STARTTLS"));
}

class Scrubbing : public ::testing::Test {
protected:
    void SetUp() override { scrubber.AddLogin(kUser, kPassword); }
    // No piece of the password, in any of its forms, of kShortestPiece + 2 bytes or more.
    void ExpectNoPiece(const std::string& text) const {
        for (const std::string& form : {kPassword, Base64(kPassword), Plain()}) {
            const std::size_t piece = SecretScrubber::kShortestPiece + 2;
            for (std::size_t at = 0; at + piece <= form.size(); ++at) {
                // Pieces of AUTH PLAIN's argument that only encode the user name may show.
                if (form == Plain() && at + piece <= Base64(std::string(1, '\0') + kUser).size())
                    continue;
                EXPECT_EQ(text.find(form.substr(at, piece)), std::string::npos)
                    << text << " shows " << form.substr(at, piece);
            }
        }
    }
    static std::string Plain() {
        return Base64(std::string(1, '\0') + kUser + std::string(1, '\0') + kPassword);
    }

    static inline const std::string kUser = "watcher";
    static inline const std::string kPassword = "correct horse battery";
    SecretScrubber scrubber;
};

TEST_F(Scrubbing, EveryFormAnywhere) {
    const std::vector<std::string> texts{
        "535 5.7.8 " + kPassword + " is wrong",
        "535 you sent " + Base64(kPassword) + " twice",
        "535 AUTH PLAIN " + Plain() + " refused",
        // Inside a longer base64 text, at each of the three offsets a group can have.
        "535 " + Base64("x" + kPassword + "y"),
        "535 " + Base64("xy" + kPassword + "z"),
        "535 " + Base64(std::string(1, '\0') + kUser + std::string(1, '\0') + kPassword + "!!"),
    };
    for (const std::string& text : texts) {
        const std::string scrubbed = scrubber.Scrub(text);
        EXPECT_NE(scrubbed.find("***"), std::string::npos) << text;
        ExpectNoPiece(scrubbed);
    }
    EXPECT_EQ(scrubber.Scrub("250 2.1.0 Ok\r\n"), "250 2.1.0 Ok\r\n");
}

TEST_F(Scrubbing, PiecesWhereATextWasCut) {
    const std::string plain = Plain();
    const std::vector<std::string> texts{
        // A server that cut its own echo: the text ends inside a secret.
        "535 you sent AUTH PLAIN " + plain.substr(0, plain.size() - 7),
        "535 you sent " + kPassword.substr(0, 9) + "\r\n",
        // The rest of the secret on the reply's next line, after its code.
        "535 " + plain.substr(plain.size() - 12),
        Base64(kPassword).substr(4),
    };
    for (const std::string& text : texts)
        ExpectNoPiece(scrubber.Scrub(text));
    // Scrubbed before the cut: a secret across the cut leaves nothing of itself.
    const std::string padded = "535 " + std::string(290, 'p') + " " + plain + " refused";
    const std::string cut = scrubber.ScrubAndCut(padded, 300);
    EXPECT_EQ(cut.size(), 303u);
    EXPECT_TRUE(cut.ends_with("...")) << cut;
    ExpectNoPiece(cut);
}

TEST_F(Scrubbing, ClearForgetsTheSecrets) {
    scrubber.Clear();
    EXPECT_EQ(scrubber.Scrub("535 " + kPassword), "535 " + kPassword);
}

} // namespace
