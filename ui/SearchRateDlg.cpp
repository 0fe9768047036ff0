// SPDX-License-Identifier: Apache-2.0
#include "ui/SearchRateDlg.h"

#include "core/SettingsStore.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include <algorithm>
#include <cstdint>

CSearchRateDlg::CSearchRateDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Edit Search Rate"));

    auto* btnOk = new QPushButton(QStringLiteral("OK"), this);
    btnOk->setObjectName(QStringLiteral("ok"));
    btnOk->setDefault(true);
    auto* btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("cancel"));
    btnCancel->setAutoDefault(false);
    auto* lblBefore = new QLabel(QStringLiteral("Download one site every"), this);
    auto* lblUnits = new QLabel(QStringLiteral("seconds"), this);
    m_stcRange = new QLabel(this);
    m_stcRange->setObjectName(QStringLiteral("range"));
    m_stcRange->setTextFormat(Qt::PlainText);

    m_spinRate = new QSpinBox(this);
    m_spinRate->setObjectName(QStringLiteral("rate"));
    m_spinRate->setRange(kMinRate, kMaxRate);
    m_spinRate->setGroupSeparatorShown(true);
    m_spinRate->setAlignment(Qt::AlignCenter);
    m_spinRate->setWrapping(false);
    // Text that is no number in range falls back to the last valid one, which is also the
    // value the rate already holds.
    m_spinRate->setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
    m_spinRate->setKeyboardTracking(true);
    lblBefore->setBuddy(m_spinRate);

    // The rate's low 16 bits as a signed position, brought into the range; the spin box is
    // connected afterwards, so opening the dialog leaves the rate as it was loaded until the
    // number changes or OK is pressed.
    const int position = static_cast<std::int16_t>(g_searchRate.load() & 0xFFFF);
    m_spinRate->setValue(std::clamp(position, kMinRate, kMaxRate));

    auto* layout = new QGridLayout(this);
    layout->addWidget(btnOk, 0, 3);
    layout->addWidget(btnCancel, 1, 3);
    layout->setRowMinimumHeight(2, 12);
    layout->addWidget(lblBefore, 3, 0);
    layout->addWidget(m_spinRate, 3, 1);
    layout->addWidget(lblUnits, 3, 2);
    layout->addWidget(m_stcRange, 4, 0, 1, 4);
    layout->setColumnStretch(2, 1);

    // The template's order, OK, Cancel, the number, is the tab order; OK, the first control,
    // has the focus when the dialog opens.
    setTabOrder(btnOk, btnCancel);
    setTabOrder(btnCancel, m_spinRate);
    btnOk->setFocus();

    connect(m_spinRate, &QSpinBox::valueChanged, this, &CSearchRateDlg::OnChangeRate);
    connect(m_spinRate->findChild<QLineEdit*>(), &QLineEdit::textChanged, this,
            &CSearchRateDlg::OnTextEdited);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void CSearchRateDlg::OnChangeRate(int seconds) {
    g_searchRate = seconds;
}

void CSearchRateDlg::OnTextEdited(const QString& text) {
    bool isNumber = false;
    const int seconds = m_spinRate->locale().toInt(text.trimmed(), &isNumber);
    const bool inRange = isNumber && seconds >= kMinRate && seconds <= kMaxRate;
    m_stcRange->setText(inRange ? QString()
                                : tr("The rate must be from %1 to %2 seconds; %3 is kept.")
                                      .arg(kMinRate)
                                      .arg(kMaxRate)
                                      .arg(m_spinRate->value()));
}

void CSearchRateDlg::accept() {
    // A click on OK leaves the box without it taking the text it shows, and Enter makes it take
    // it: either way the number shown, corrected to the last valid one, is what is kept.
    m_spinRate->interpretText();
    g_searchRate = m_spinRate->value();
    QDialog::accept();
}
