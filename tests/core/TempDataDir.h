// SPDX-License-Identifier: Apache-2.0
#pragma once
// A fresh data directory for one test, removed afterwards, with TARVOLK_DATA_DIR pointing at it.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

// Construction makes a randomly named directory under the system's temporary folder and exports it
// to the environment; destruction undoes both. Tests fill it through Write, hand Path to the
// program under test and look at the result through Read or File. The environment variable belongs
// to the whole process, so keep one object alive at a time: a second would redirect the first.
class TempDataDir {
public:
    TempDataDir() {
        std::random_device rd;
        m_path = std::filesystem::temp_directory_path() /
                 ("tarvolk-test-" + std::to_string(rd()) + "-" + std::to_string(rd()));
        std::filesystem::create_directories(m_path);
        ::setenv("TARVOLK_DATA_DIR", m_path.c_str(), 1);
    }
    ~TempDataDir() {
        // With an error code these calls report failure without throwing, which a destructor must
        // not do.
        std::error_code ec;
        // Removing the entries needs the owner's permissions on the directory, which a test may
        // have taken away.
        std::filesystem::permissions(m_path, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(m_path, ec);
        ::unsetenv("TARVOLK_DATA_DIR");
    }
    const std::filesystem::path& Path() const { return m_path; }
    std::filesystem::path File(const std::string& name) const { return m_path / name; }

    void Write(const std::string& name, const std::string& bytes) const {
        std::ofstream out(File(name), std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    std::string Read(const std::string& name) const {
        std::ifstream in(File(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    std::filesystem::path m_path;
};
