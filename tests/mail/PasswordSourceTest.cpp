// SPDX-License-Identifier: Apache-2.0
// Where the login's password is read from without a secret store: a file that only its owner
// may read, and systemd's credentials; and the SMTP settings as preferences.conf keeps them.
#include "core/Preferences.h"
#include "mail/FilePasswordSource.h"
#include "mail/KeychainPasswordSource.h"
#include "mail/SmtpSettings.h"
#include "tests/support/TestLoop.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

TEST(FilePasswordSource, TakesOnlyAFileItsOwnerAloneMayRead) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string folder = dir.path().toStdString();
    struct Case {
        const char* name;
        std::string content;
        mode_t mode;
        std::optional<std::string> password;
        std::string problemPart;
    };
    const std::vector<Case> cases{
        {"owner only", "s3cret pass\n", 0600, "s3cret pass", ""},
        {"read-only for the owner, CR LF", "s3cret\r\nsecond line\r\n", 0400, "s3cret", ""},
        {"group may read", "s3cret\n", 0640, std::nullopt, "may be read by others than its owner"},
        {"others may read", "s3cret\n", 0604, std::nullopt, "may be read by others than its owner"},
        {"empty", "", 0600, std::nullopt, "holds no password"},
        {"too long", std::string(5000, 'x'), 0600, std::nullopt, "longer than a password"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder + "/password";
        ::unlink(path.c_str());
        std::ofstream(path, std::ios::binary) << c.content;
        ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
        std::string problem;
        EXPECT_EQ(FilePasswordSource(path).Read(problem), c.password);
        if (c.problemPart.empty()) {
            EXPECT_TRUE(problem.empty()) << problem;
        } else {
            EXPECT_NE(problem.find(path), std::string::npos) << problem;
            EXPECT_NE(problem.find(c.problemPart), std::string::npos) << problem;
            EXPECT_EQ(problem.find("s3cret"), std::string::npos) << problem;
        }
    }
    std::string problem;
    EXPECT_FALSE(FilePasswordSource(folder + "/missing").Read(problem));
    EXPECT_NE(problem.find("could not be opened"), std::string::npos) << problem;
    // A FIFO does not hold the read up.
    const std::string fifo = folder + "/fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(FilePasswordSource(fifo).Read(problem));
    EXPECT_NE(problem.find("not a regular file"), std::string::npos) << problem;
}

TEST(FilePasswordSource, FindsSystemdCredentials) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ::unsetenv("CREDENTIALS_DIRECTORY");
    EXPECT_EQ(FilePasswordSource::CredentialPath(), "");
    ::setenv("CREDENTIALS_DIRECTORY", dir.path().toUtf8().constData(), 1);
    EXPECT_EQ(FilePasswordSource::CredentialPath(), "");
    const std::string path = dir.path().toStdString() + "/smtp-password";
    std::ofstream(path) << "from systemd\n";
    ::chmod(path.c_str(), 0440); // systemd's own choice: taken as it is
    EXPECT_EQ(FilePasswordSource::CredentialPath(), path);
    std::string problem;
    EXPECT_EQ(FilePasswordSource(path, FilePasswordSource::Check::AsItIs).Read(problem),
              "from systemd");
    ::unsetenv("CREDENTIALS_DIRECTORY");
}

// Where no secret store answers (no session bus, as under systemd or in CI), a fetch ends soon
// with a text that says where the password was looked for; it never hangs or falls back.
TEST(KeychainPasswordSource, FailsSoftWithoutASecretStore) {
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
    // QtDBus and GLib, under the keychain, are not built for ThreadSanitizer: their own
    // threads report races the tool cannot see ordered. The release and asan runs cover this.
    GTEST_SKIP() << "not under ThreadSanitizer";
#endif
#endif
    const QByteArray bus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/tarvolk-test-bus");
    bool done = false;
    std::optional<std::string> password;
    std::string problem;
    {
        KeychainPasswordSource keychain;
        keychain.Fetch("nobody-" + std::to_string(::getpid()), "smtp.example.org",
                       [&](std::optional<std::string> p, std::string why) {
                           done = true;
                           password = std::move(p);
                           problem = std::move(why);
                       });
        EXPECT_TRUE(WaitUntil([&] { return done; }, std::chrono::seconds(20)));
    }
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus);
    EXPECT_FALSE(password);
    EXPECT_NE(problem.find("secret store"), std::string::npos) << problem;
}

TEST(SmtpSettings, ReadAndWrittenThroughPreferences) {
    Preferences preferences;
    EXPECT_FALSE(SmtpSettings::FromPreferences(preferences).IsExtended());
    EXPECT_EQ(SmtpSettings::FromPreferences(preferences).PortWithoutEntry(), 25);

    SmtpSettings settings;
    settings.security = SmtpSecurity::StartTls;
    settings.user = "watcher@example.org";
    settings.ToPreferences(preferences);
    const SmtpSettings back = SmtpSettings::FromPreferences(preferences);
    EXPECT_EQ(back.security, SmtpSecurity::StartTls);
    EXPECT_EQ(back.user, "watcher@example.org");
    EXPECT_EQ(back.PortWithoutEntry(), 587);
    EXPECT_TRUE(back.problem.empty());

    // Back to the defaults: the keys go, so the file says only what was chosen.
    SmtpSettings{}.ToPreferences(preferences);
    EXPECT_FALSE(preferences.Get(PreferenceKeys::kSmtpSecurity));
    EXPECT_FALSE(preferences.Get(PreferenceKeys::kSmtpUser));

    // A misspelt security never means less security: the alert is refused.
    preferences.Set(PreferenceKeys::kSmtpSecurity, "startls");
    preferences.Set(PreferenceKeys::kSmtpPort, "2525x");
    EXPECT_NE(SmtpSettings::FromPreferences(preferences).problem.find("startls"),
              std::string::npos);
    preferences.Set(PreferenceKeys::kSmtpSecurity, "TLS");
    EXPECT_NE(SmtpSettings::FromPreferences(preferences).problem.find("2525x"), std::string::npos);
    preferences.Set(PreferenceKeys::kSmtpPort, "2465");
    EXPECT_EQ(SmtpSettings::FromPreferences(preferences).PortWithoutEntry(), 2465);
}

} // namespace
