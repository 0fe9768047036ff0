// SPDX-License-Identifier: Apache-2.0
#include "app/AboutDlg.h"

#include "TarvolkVersion.h"
#include "res/ResourcePaths.h"
#include "ui/ResourcePicture.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

// Builds the whole dialog in its constructor: icon, text and button box sit top-aligned in one
// grid row, are owned by the dialog as their parent, and OK closes it through accept().
CAboutDlg::CAboutDlg(QWidget* parent)
    : QDialog(parent), m_icon(new QLabel(this)),
      m_version(new QLabel(
          QStringLiteral("Tarvolk Version ") + QLatin1String(TarvolkVersion::kShort), this)) {
    setWindowTitle(QStringLiteral("About Tarvolk"));
    m_icon->setFixedSize(32, 32);
    m_icon->setPixmap(ResourcePicture::Pixmap(QLatin1String(ResourcePaths::kAppIcon), QSize(32, 32),
                                              devicePixelRatioF()));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, Qt::Vertical, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setHorizontalSpacing(16);
    layout->addWidget(m_icon, 0, 0, Qt::AlignTop);
    layout->addWidget(m_version, 0, 1, Qt::AlignTop);
    layout->addWidget(buttons, 0, 2, Qt::AlignTop);
    layout->setColumnStretch(1, 1);
    // The hint comes from the layout, so this follows the last addWidget. Each side takes the
    // larger value: a hint of 400 by 70 gives 400 by 90.
    setFixedSize(sizeHint().expandedTo(QSize(360, 90)));
}
