// SPDX-License-Identifier: Apache-2.0
#pragma once
// A fresh data directory for one test: made private to its owner in the temporary folder,
// named by TARVOLK_DATA_DIR while it exists, and removed with everything in it afterwards (also
// when a test took its permissions away). In a Qt test it also takes QString and QByteArray.

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#ifdef QT_CORE_LIB
#include <QByteArray>
#include <QString>
#endif

class TempDataDir {
public:
    TempDataDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tarvolk-test-XXXXXX");
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort(); // no test can go on without its folder
        m_path = pattern;
        ::setenv("TARVOLK_DATA_DIR", m_path.c_str(), 1);
    }
    ~TempDataDir() {
        std::error_code ec;
        std::filesystem::permissions(m_path, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(m_path, ec);
        ::unsetenv("TARVOLK_DATA_DIR");
    }
    TempDataDir(const TempDataDir&) = delete;
    TempDataDir& operator=(const TempDataDir&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    std::filesystem::path File(const std::string& name) const { return m_path / name; }
    bool Exists(const std::string& name) const { return std::filesystem::exists(File(name)); }

    void Write(const std::string& name, const std::string& bytes) const {
        std::ofstream out(File(name), std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    std::string Read(const std::string& name) const {
        std::ifstream in(File(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

#ifdef QT_CORE_LIB
    // Plain names stay std::string ones where a QString would fit too.
    std::filesystem::path File(const char* name) const {
        return File(std::string(name));
    }
    bool Exists(const char* name) const {
        return Exists(std::string(name));
    }
    void Write(const char* name, const std::string& bytes) const {
        Write(std::string(name), bytes);
    }
    std::string Read(const char* name) const {
        return Read(std::string(name));
    }

    QString QPath() const {
        return QString::fromStdString(m_path.string());
    }
    QString File(const QString& name) const {
        return QString::fromStdString(File(name.toStdString()).string());
    }
    bool Exists(const QString& name) const {
        return Exists(name.toStdString());
    }
    void Write(const QString& name, const QByteArray& bytes) const {
        Write(name.toStdString(), bytes.toStdString());
    }
    QByteArray Read(const QString& name) const {
        return QByteArray::fromStdString(Read(name.toStdString()));
    }
#endif

private:
    std::filesystem::path m_path;
};
