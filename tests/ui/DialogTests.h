// SPDX-License-Identifier: Apache-2.0
#pragma once
// The dialog test classes, each run by DialogTests.cpp with the arguments of the command line,
// and the list conversions they share.

#include "core/StringList.h"

#include <QString>
#include <QStringList>

int RunListEditDlgTest(int argc, char** argv);
int RunSearchRateDlgTest(int argc, char** argv);
int RunEmailAlertDlgTest(int argc, char** argv);
int RunAlertChannelsDlgTest(int argc, char** argv);

// The settings lists as Qt sees them, and back.
inline QStringList ToQt(const StringList& list) {
    QStringList out;
    for (const std::string& entry : list)
        out << QString::fromStdString(entry);
    return out;
}

inline StringList FromQt(const QStringList& list) {
    StringList out;
    for (const QString& entry : list)
        out.Add(entry.toStdString());
    return out;
}
