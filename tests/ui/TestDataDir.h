// SPDX-License-Identifier: Apache-2.0
#pragma once
// A fresh data directory for one Qt test, removed afterwards, with TARVOLK_DATA_DIR pointing
// at it, and the settings store emptied so that nothing leaks from the test before.

#include "SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

class TestDataDir {
public:
    TestDataDir() {
        qputenv("TARVOLK_DATA_DIR", m_dir.path().toUtf8());
        g_webSites.RemoveAll();
        g_searchWords.RemoveAll();
        g_emailSettings.RemoveAll();
        g_searchRate = 10;
        g_emailEnabled = 0;
    }
    ~TestDataDir() { qunsetenv("TARVOLK_DATA_DIR"); }
    TestDataDir(const TestDataDir&) = delete;
    TestDataDir& operator=(const TestDataDir&) = delete;

    QString Path() const { return m_dir.path(); }
    QString File(const QString& name) const { return QDir(m_dir.path()).filePath(name); }
    bool Exists(const QString& name) const { return QFile::exists(File(name)); }

    void Write(const QString& name, const QByteArray& bytes) const {
        QFile file(File(name));
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(bytes);
    }
    QByteArray Read(const QString& name) const {
        QFile file(File(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private:
    QTemporaryDir m_dir;
};
