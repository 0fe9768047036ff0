// SPDX-License-Identifier: Apache-2.0
#include "app/SplashDlg.h"

#include "res/ResourcePaths.h"
#include "ui/ResourcePicture.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

CSplashDlg::CSplashDlg(QWidget* parent)
    : QDialog(parent, Qt::SplashScreen | Qt::FramelessWindowHint), m_picture(new QLabel(this)) {
    setObjectName(QStringLiteral("splash"));
    // Closing the main window ends the program even while the picture is still up.
    setAttribute(Qt::WA_QuitOnClose, false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    m_picture->setFixedSize(kPictureWidth, kPictureHeight);
    m_picture->setAlignment(Qt::AlignCenter);
    // A picture that is not there leaves the window blank.
    m_picture->setPixmap(ResourcePicture::Pixmap(QLatin1String(ResourcePaths::kSplash),
                                                 QSize(kPictureWidth, kPictureHeight),
                                                 devicePixelRatioF()));
    layout->addWidget(m_picture);
    setFixedSize(sizeHint());
}

void CSplashDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = geometry();
        frame.moveCenter(screen->geometry().center());
        move(frame.topLeft());
    }
}
