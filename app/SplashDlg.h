// SPDX-License-Identifier: Apache-2.0
#pragma once
// The start-up picture: a frameless window with the program's name and version, shown centred
// for the first seconds of a start. The application object owns it.

#include <QDialog>

class QLabel;

class CSplashDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kPictureWidth = 520;
    static constexpr int kPictureHeight = 317;

    explicit CSplashDlg(QWidget* parent = nullptr);

    QLabel* Picture() const { return m_picture; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLabel* m_picture;
};
