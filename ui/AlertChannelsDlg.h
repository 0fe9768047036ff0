// SPDX-License-Identifier: Apache-2.0
#pragma once
// "Alert Channels": the user's channel URLs (channels.txt), shown with their secrets masked.
// Add takes the URL typed above the list, Delete removes the selected one, and each change is
// saved at once; Test sends one test alert to the typed URL, or to the selected channel, and
// says below how it ended. The next start of monitoring reads the list. Main thread only.

#include "core/ChannelList.h"
#include "session/DeliveryOutcome.h"

#include <QDialog>

#include <memory>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class TestAlert;

class AlertChannelsDlg : public QDialog {
    Q_OBJECT
public:
    explicit AlertChannelsDlg(QWidget* parent = nullptr);
    ~AlertChannelsDlg() override;

    // For tests.
    QLineEdit* UrlEdit() const { return m_url; }
    QListWidget* List() const { return m_list; }
    QPushButton* AddButton() const { return m_add; }
    QPushButton* DeleteButton() const { return m_delete; }
    QPushButton* TestButton() const { return m_test; }
    QString Status() const;

private:
    void OnAdd();
    void OnDelete();
    void OnTest();
    void OnTested(const DeliveryOutcome& outcome);
    void Fill();
    void UpdateButtons();
    // Saves the list; on failure says why and takes the list back from the file.
    bool SaveList();

    ChannelList m_channels;
    QLineEdit* m_url = nullptr; // the widgets are owned through Qt's parent links
    QListWidget* m_list = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_test = nullptr;
    QLabel* m_status = nullptr;
    std::unique_ptr<TestAlert> m_testAlert;
};
