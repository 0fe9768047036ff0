// SPDX-License-Identifier: Apache-2.0
#pragma once
// Types a text into a widget one key at a time. QTest::keyClicks handles Latin-1 only; letters
// beyond it go as key events that carry the text with no key code, as an input method sends.

#include <QString>
#include <QTest>

inline void TypeText(QWidget* widget, const QString& text) {
    for (const QChar ch : text) {
        if (ch.unicode() < 0x80)
            QTest::keyClick(widget, static_cast<char>(ch.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
}
