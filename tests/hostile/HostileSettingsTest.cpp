// SPDX-License-Identifier: Apache-2.0
// The settings files when the disk is not on our side: a data directory that cannot be written,
// one that is a plain file, a disk that fills up in the middle of a save, and files of random
// bytes, with a NUL byte, or of 10000 lines. Loads stay silent and take exactly the lines there
// are; saves say that they failed and never leave half a file behind.
#include "core/SettingsStore.h"
#include "tests/support/TempDataDir.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <random>

namespace {

namespace fs = std::filesystem;

std::vector<std::string> Entries(const StringList& list) {
    return std::vector<std::string>(list.begin(), list.end());
}

std::vector<std::string> FolderContents(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// For the length of a test: no file of this process may grow past `bytes`, as on a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &m_saved);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN); // a write past it then fails with EFBIG
        rlimit limit = m_saved;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_saved{};
    void (*m_oldHandler)(int) = nullptr;
};

TEST(HostileSettings, ASaveThatRunsOutOfDiskLeavesTheOldFileWhole) {
    TempDataDir dir;
    dir.Write("websites.dat", "http://old.example.org\r\n");
    dir.Write("settings.dat", "60");
    g_webSites = StringList{};
    for (int i = 0; i < 200; ++i)
        g_webSites.Add("http://127.0.0.1/page-" + std::to_string(i));
    {
        FileSizeLimit full(64); // a few entries fit, the rest does not
        EXPECT_FALSE(SaveWebSites());
    }
    EXPECT_EQ(dir.Read("websites.dat"), "http://old.example.org\r\n");
    EXPECT_EQ(FolderContents(dir.Path()),
              (std::vector<std::string>{"settings.dat", "websites.dat"})); // no half file
    LoadWebSites();
    EXPECT_EQ(Entries(g_webSites), std::vector<std::string>{"http://old.example.org"});
}

TEST(HostileSettings, ADataDirectoryThatIsAFile) {
    TempDataDir dir;
    const fs::path file = dir.File("plain-file");
    dir.Write("plain-file", "not a folder");
    ::setenv("TARVOLK_DATA_DIR", file.c_str(), 1);
    LoadWebSites();
    LoadSearchWords();
    LoadSearchRate();
    LoadEmailSettings();
    EXPECT_TRUE(g_webSites.IsEmpty());
    EXPECT_TRUE(g_searchWords.IsEmpty());
    EXPECT_EQ(g_searchRate.load(), 0);
    EXPECT_TRUE(g_emailSettings.IsEmpty());
    g_searchWords = StringList{"stock"};
    EXPECT_FALSE(SaveSearchWords());
    EXPECT_FALSE(SaveSearchRate());
    EXPECT_EQ(dir.Read("plain-file"), "not a folder");
}

// As root the folder's permissions would not matter: the check then runs in a child process
// that has given up root for the unprivileged "nobody".
TEST(HostileSettings, AReadOnlyDataDirectory) {
    TempDataDir dir;
    dir.Write("words.dat", "stock\r\n");
    fs::permissions(dir.Path(), fs::perms::owner_read | fs::perms::owner_exec |
                                    fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
    const auto check = [] {
        LoadSearchWords();
        if (Entries(g_searchWords) != std::vector<std::string>{"stock"})
            return 4;
        g_searchWords = StringList{"new"};
        return SaveSearchWords() || SaveSearchRate() ? 5 : 0;
    };
    int result = 0;
    if (::geteuid() != 0) {
        result = check();
    } else {
        const pid_t child = ::fork();
        if (child == 0) {
            const gid_t nobody = 65534;
            if (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0)
                ::_exit(3);
            ::_exit(check());
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        result = WIFEXITED(status) ? WEXITSTATUS(status) : 99;
    }
    EXPECT_EQ(result, 0); // 3: could not give up root, 4: load, 5: a save "worked"
    fs::permissions(dir.Path(), fs::perms::owner_all);
    EXPECT_EQ(dir.Read("words.dat"), "stock\r\n");
    EXPECT_EQ(FolderContents(dir.Path()), std::vector<std::string>{"words.dat"});
}

TEST(HostileSettings, FilesOfAnyBytesLoadTheirLinesExactly) {
    std::mt19937 random(7);
    std::string noise(64 * 1024, '\0');
    for (char& c : noise)
        c = static_cast<char>(random());
    std::string tenThousand;
    for (int i = 0; i < 10000; ++i)
        tenThousand += "http://127.0.0.1/" + std::to_string(i) + "\r\n";
    const std::string withNul("stock\r\nst\0ck\r\nmarket", 20);

    for (const std::string& bytes : {noise, tenThousand, withNul}) {
        TempDataDir dir;
        for (const char* name : {"websites.dat", "words.dat", "email.dat", "settings.dat"})
            dir.Write(name, bytes);
        std::vector<std::string> expected;
        std::size_t start = 0;
        while (start < bytes.size()) {
            const std::size_t lf = bytes.find('\n', start);
            std::string line = bytes.substr(start, lf == std::string::npos ? lf : lf - start);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            expected.push_back(line);
            start = lf == std::string::npos ? bytes.size() : lf + 1;
        }
        LoadWebSites();
        LoadSearchWords();
        LoadSearchRate();
        LoadEmailSettings();
        EXPECT_EQ(Entries(g_webSites), expected);
        EXPECT_EQ(Entries(g_searchWords), expected);
        EXPECT_EQ(Entries(g_emailSettings), expected);
        ASSERT_TRUE(SaveSearchWords());
        LoadSearchWords();
        EXPECT_EQ(Entries(g_searchWords), expected);
    }
    EXPECT_EQ(g_webSites.GetCount(), 3); // the last one: "st\0ck" stays one entry with its NUL
    EXPECT_EQ(g_webSites.GetAt(1), std::string("st\0ck", 5));
}

} // namespace
