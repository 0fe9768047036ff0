// SPDX-License-Identifier: Apache-2.0
#pragma once
// Closes every modal dialog or message box that opens while it lives and records what it saw,
// so a test can run commands that ask the user something. Message boxes are answered with
// their default button; other dialogs go to a handler (default: rejected).

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <vector>

struct SeenModal {
    QString className;
    QString title;
    QString text; // message boxes only
    QMessageBox::Icon icon = QMessageBox::NoIcon;
};

class ModalDismisser : public QObject {
public:
    explicit ModalDismisser(std::function<void(QDialog&)> onDialog = {})
        : m_onDialog(std::move(onDialog)) {
        connect(&m_timer, &QTimer::timeout, this, [this] { Poll(); });
        m_timer.start(10);
    }

    const std::vector<SeenModal>& Seen() const { return m_seen; }

private:
    void Poll() {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible() || dialog->property("dismissed").toBool())
            return;
        dialog->setProperty("dismissed", true);
        SeenModal seen{QString::fromLatin1(dialog->metaObject()->className()),
                       dialog->windowTitle(),
                       {},
                       QMessageBox::NoIcon};
        if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
            seen.text = box->text();
            seen.icon = box->icon();
            m_seen.push_back(seen);
            if (QAbstractButton* button = box->defaultButton())
                button->click();
            else
                box->reject();
            return;
        }
        m_seen.push_back(seen);
        if (m_onDialog)
            m_onDialog(*dialog);
        else
            dialog->reject();
    }

    QTimer m_timer;
    std::function<void(QDialog&)> m_onDialog;
    std::vector<SeenModal> m_seen;
};
