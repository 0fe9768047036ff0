// SPDX-License-Identifier: Apache-2.0
#include "ui/AlertChannelsDlg.h"

#include "session/ChannelUrl.h"
#include "session/TestAlert.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString FromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

AlertChannelsDlg::AlertChannelsDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("Alert Channels"));
    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel(tr("Each new record also goes to every channel below: json://, "
                                "ntfy:// or mqtt:// (or their secure forms jsons://, ntfys://, "
                                "mqtts://), or any other scheme that apprise speaks."),
                             this);
    intro->setWordWrap(true);
    layout->addWidget(intro);
    auto* row = new QHBoxLayout;
    m_url = new QLineEdit(this);
    m_url->setObjectName(QStringLiteral("channelUrl"));
    m_url->setPlaceholderText(QStringLiteral("ntfys://user:password@push.example.org/topic"));
    row->addWidget(m_url);
    m_add = new QPushButton(tr("&Add"), this);
    row->addWidget(m_add);
    layout->addLayout(row);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("channels"));
    layout->addWidget(m_list);
    auto* buttons = new QHBoxLayout;
    m_delete = new QPushButton(tr("&Delete"), this);
    m_test = new QPushButton(tr("&Test"), this);
    buttons->addWidget(m_delete);
    buttons->addWidget(m_test);
    buttons->addStretch();
    layout->addLayout(buttons);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("status"));
    m_status->setWordWrap(true);
    m_status->setTextFormat(Qt::PlainText);
    layout->addWidget(m_status);
    auto* close = new QDialogButtonBox(QDialogButtonBox::Close, this);
    layout->addWidget(close);

    connect(m_add, &QPushButton::clicked, this, &AlertChannelsDlg::OnAdd);
    connect(m_delete, &QPushButton::clicked, this, &AlertChannelsDlg::OnDelete);
    connect(m_test, &QPushButton::clicked, this, &AlertChannelsDlg::OnTest);
    connect(close, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_url, &QLineEdit::textChanged, this, &AlertChannelsDlg::UpdateButtons);
    connect(m_list, &QListWidget::currentRowChanged, this, &AlertChannelsDlg::UpdateButtons);

    if (std::string problem; !m_channels.Load(&problem))
        m_status->setText(tr("The alert channels could not be read from %1: %2")
                              .arg(FromUtf8(ChannelList::Path()), FromUtf8(problem)));
    Fill();
    resize(520, 360);
}

AlertChannelsDlg::~AlertChannelsDlg() = default;

QString AlertChannelsDlg::Status() const {
    return m_status->text();
}

void AlertChannelsDlg::Fill() {
    m_list->clear();
    for (const std::string& url : m_channels.Urls())
        m_list->addItem(FromUtf8(ChannelUrl(url).Masked()));
    UpdateButtons();
}

void AlertChannelsDlg::UpdateButtons() {
    const bool typed = !m_url->text().trimmed().isEmpty();
    m_add->setEnabled(typed);
    m_delete->setEnabled(m_list->currentRow() >= 0);
    m_test->setEnabled(typed || m_list->currentRow() >= 0);
}

bool AlertChannelsDlg::SaveList() {
    std::string problem;
    if (m_channels.Save(&problem))
        return true;
    m_status->setText(tr("Could not save the alert channels to %1: %2")
                          .arg(FromUtf8(ChannelList::Path()), FromUtf8(problem)));
    m_channels.Load();
    Fill();
    return false;
}

void AlertChannelsDlg::OnAdd() {
    const std::string text = m_url->text().trimmed().toStdString();
    const ChannelUrl url(text);
    if (!url.Valid()) {
        m_status->setText(tr("%1 cannot be an alert channel: %2.")
                              .arg(FromUtf8(url.Masked()), FromUtf8(url.Problem())));
        return;
    }
    if (!m_channels.Add(text)) {
        m_status->setText(tr("%1 is in the list already.").arg(FromUtf8(url.Masked())));
        return;
    }
    if (!SaveList())
        return;
    m_url->clear();
    Fill();
    m_list->setCurrentRow(m_list->count() - 1);
    m_status->setText(tr("Added %1.").arg(FromUtf8(url.Masked())));
}

void AlertChannelsDlg::OnDelete() {
    const int row = m_list->currentRow();
    if (row < 0 || row >= static_cast<int>(m_channels.Urls().size()))
        return;
    const std::string url = m_channels.Urls()[static_cast<std::size_t>(row)];
    m_channels.Remove(url);
    if (!SaveList())
        return;
    Fill();
    m_status->setText(tr("Deleted %1.").arg(FromUtf8(ChannelUrl(url).Masked())));
}

void AlertChannelsDlg::OnTest() {
    std::string url = m_url->text().trimmed().toStdString();
    const int row = m_list->currentRow();
    if (url.empty() && row >= 0 && row < static_cast<int>(m_channels.Urls().size()))
        url = m_channels.Urls()[static_cast<std::size_t>(row)];
    if (url.empty())
        return;
    m_testAlert = std::make_unique<TestAlert>();
    connect(m_testAlert.get(), &TestAlert::finished, this, &AlertChannelsDlg::OnTested);
    const QString shown = FromUtf8(ChannelUrl(url).Masked());
    if (std::string problem; !m_testAlert->Start(url, &problem)) {
        m_status->setText(tr("%1 cannot be an alert channel: %2.").arg(shown, FromUtf8(problem)));
        return;
    }
    m_test->setEnabled(false);
    m_status->setText(tr("Sending a test alert to %1\xe2\x80\xa6").arg(shown));
}

void AlertChannelsDlg::OnTested(const DeliveryOutcome& outcome) {
    m_status->setText(outcome.IsDelivered() ? tr("The test alert was delivered.")
                                            : FromUtf8(outcome.entry));
    UpdateButtons();
}
