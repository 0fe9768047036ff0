// SPDX-License-Identifier: Apache-2.0
// The data directory's rules for opening a file: what stands in a file's place (a FIFO, a
// folder, someone else's link, a link to nothing) is refused at once and never written
// through; a secret is owner-only; the history stays whole when several processes append and
// rotate it at once.

#include "core/DataFile.h"
#include "core/HistoryEntry.h"
#include "core/HistoryFile.h"
#include "tests/support/TempDataDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <ctime>
#include <filesystem>
#include <functional>
#include <set>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Runs `step` in a child process that is killed after five seconds, so that an open that blocks
// fails the test instead of hanging it. The child's exit status: 0 when `step` was true.
::testing::AssertionResult InChild(const std::function<bool()>& step) {
    const pid_t child = ::fork();
    if (child == 0) {
        ::alarm(5);
        ::_exit(step() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFSIGNALED(status))
        return ::testing::AssertionFailure() << "blocked until killed";
    if (WEXITSTATUS(status) != 0)
        return ::testing::AssertionFailure() << "the step's check failed";
    return ::testing::AssertionSuccess();
}

std::string Contents(const fs::path& path) {
    std::string content;
    DataFile::Read(path.string(), content);
    return content;
}

constexpr uid_t kOtherUser = 65534;

} // namespace

// Every operation on each thing that may stand in a data file's place: false at once, the
// path named, and nothing written or created anywhere.
TEST(DataFile, WhatIsNotARegularFileOfOursIsRefusedAtOnce) {
    TempDataDir dir;
    const fs::path victim = dir.Path() / "elsewhere" / "victim";
    fs::create_directories(victim.parent_path());
    dir.Write("elsewhere/victim", "untouched\n");
    const fs::path missing = dir.Path() / "elsewhere" / "not-made";

    struct Case {
        const char* name;
        std::function<bool(const fs::path&)> make;
        bool readsAsMissing; // a link to nothing is no file to read yet
    };
    const std::vector<Case> cases = {
        {"fifo", [](const fs::path& p) { return ::mkfifo(p.c_str(), 0600) == 0; }, false},
        {"folder", [](const fs::path& p) { return fs::create_directory(p); }, false},
        {"endless link",
         [](const fs::path& p) {
             fs::create_symlink(p.filename(), p);
             return true;
         },
         false},
        {"link to nothing",
         [&](const fs::path& p) {
             fs::create_symlink(missing, p);
             return true;
         },
         true},
        // Planted by another user: refused even though it leads to a file.
        {"someone else's link",
         [&](const fs::path& p) {
             fs::create_symlink(victim, p);
             return ::lchown(p.c_str(), kOtherUser, kOtherUser) == 0;
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = dir.Path() / (std::string(c.name) + ".dat");
        if (!c.make(path)) {
            ASSERT_NE(::geteuid(), 0u) << "could not make the case";
            continue; // only root can give a link away
        }
        const auto refused = [&](const std::function<bool(std::string&)>& op) {
            return InChild([&] {
                std::string problem;
                return !op(problem) && problem.find(path.string()) != std::string::npos;
            });
        };
        if (c.readsAsMissing) {
            EXPECT_TRUE(InChild([&] {
                std::string content = "x";
                return DataFile::Read(path.string(), content) && content.empty();
            }));
        } else {
            EXPECT_TRUE(refused([&](std::string& problem) {
                std::string content;
                return DataFile::Read(path.string(), content, &problem);
            }));
            EXPECT_TRUE(refused([&](std::string& problem) {
                return DataFile::Size(path.string(), &problem).has_value();
            }));
        }
        EXPECT_TRUE(refused([&](std::string& problem) {
            return DataFile::Append(path.string(), "page text\n", &problem);
        }));
        EXPECT_TRUE(refused([&](std::string& problem) {
            return DataFile::Replace(path.string(), "page text\n", &problem);
        }));
        EXPECT_EQ(dir.Read("elsewhere/victim"), "untouched\n");
        EXPECT_FALSE(fs::exists(missing));
    }
}

TEST(DataFile, OwnLinksAreFollowedAndSecretsAreOwnerOnly) {
    TempDataDir dir;
    // The user's own link (a data folder in a dotfiles repository) is read and appended through.
    fs::create_directories(dir.Path() / "repo");
    dir.Write("repo/history.csv", "first\n");
    fs::create_symlink(dir.Path() / "repo" / "history.csv", dir.File("history.csv"));
    std::string problem;
    ASSERT_TRUE(DataFile::Append(dir.File("history.csv").string(), "second\n", &problem))
        << problem;
    EXPECT_EQ(Contents(dir.File("history.csv")), "first\nsecond\n");
    EXPECT_TRUE(fs::is_symlink(dir.File("history.csv")));

    // A secret is owner-only when made, appended to or replaced, and refused when others may
    // read it.
    const std::string secret = dir.File("cookies").string();
    ASSERT_TRUE(DataFile::Append(secret, "a\n", &problem, DataFile::Secrecy::Secret));
    EXPECT_EQ(fs::status(secret).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    fs::permissions(secret, fs::perms::group_read | fs::perms::others_read, fs::perm_options::add);
    std::string content;
    EXPECT_FALSE(DataFile::Read(secret, content, &problem, DataFile::Secrecy::Secret));
    EXPECT_NE(problem.find("chmod 600"), std::string::npos) << problem;
    ASSERT_TRUE(DataFile::Replace(secret, "b\n", &problem, DataFile::Secrecy::Secret));
    EXPECT_EQ(fs::status(secret).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_TRUE(DataFile::Read(secret, content, &problem, DataFile::Secrecy::Secret));
    EXPECT_EQ(content, "b\n");
}

// Three processes append to one history at once, with a size that makes it rotate often:
// every record is kept once, and each file has its header on its first line only.
TEST(HistoryFile, ProcessesSharingItLoseNothing) {
    TempDataDir dir;
    const std::string path = dir.File("history.csv").string();
    constexpr int kProcesses = 3;
    constexpr int kRecords = 300;
    constexpr int kKept = 200; // enough that rotation drops nothing here
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        const pid_t child = ::fork();
        if (child == 0) {
            ::alarm(20);
            HistoryFile history(path, 2048, kKept);
            bool ok = true;
            for (int i = 0; i < kRecords; ++i)
                ok = history.Append("http://" + std::to_string(p) + ".example.org/", "stock",
                                    "record " + std::to_string(i), std::time(nullptr)) &&
                     ok;
            ::_exit(ok ? 0 : 1);
        }
        children.push_back(child);
    }
    for (const pid_t child : children) {
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }

    const HistoryFile history(path, 2048, kKept);
    std::set<std::string> records;
    for (const HistoryEntry& entry : history.Read())
        EXPECT_TRUE(records.insert(entry.site + entry.record).second) << "twice: " << entry.record;
    EXPECT_EQ(records.size(), std::size_t{kProcesses * kRecords});
    for (const std::string& file : history.Files()) {
        const std::string content = Contents(file);
        if (content.empty())
            continue;
        EXPECT_EQ(content.rfind(std::string(HistoryEntry::kHeader) + "\n", 0), 0u) << file;
        EXPECT_EQ(content.find(HistoryEntry::kHeader, 1), std::string::npos) << file;
    }
}
