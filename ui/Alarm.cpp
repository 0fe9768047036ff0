// SPDX-License-Identifier: Apache-2.0
#include "ui/Alarm.h"

#include "res/ResourcePaths.h"
#include "session/AlertText.h"
#include "session/DesktopNotifier.h"

#include <QApplication>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>

Alarm::Alarm(QObject* parent) : QObject(parent) {
    connect(&m_repeat, &QTimer::timeout, this, &Alarm::Sound);
    m_escalate.setSingleShot(true);
    connect(&m_escalate, &QTimer::timeout, this, [this] {
        if (m_ringing && !m_escalated) {
            m_escalated = true;
            Q_EMIT Escalate(m_latest);
        }
    });
}

Alarm::~Alarm() = default;

void Alarm::SetOn(bool on) {
    m_on = on;
    if (!on)
        Acknowledge();
}

void Alarm::Raise(const Alert& alert) {
    if (!m_on)
        return;
    m_latest = alert;
    if (!m_notifier) {
        m_notifier = std::make_unique<DesktopNotifier>();
        connect(m_notifier.get(), &DesktopNotifier::Acknowledged, this, &Alarm::Acknowledge);
        connect(m_notifier.get(), &DesktopNotifier::Clicked, this, &Alarm::ShowPage);
    }
    m_notifier->NotifyAlarm(AlertText::Title(alert), alert.line, alert.site);
    if (m_ringing)
        return;
    m_ringing = true;
    m_escalated = false;
    Sound();
    m_repeat.start(m_repeatTime);
    const auto escalate =
        m_escalateTime.count() > 0 ? m_escalateTime : std::chrono::milliseconds(m_escalateAfter);
    if (escalate.count() > 0)
        m_escalate.start(escalate);
    Q_EMIT RingingChanged(true);
}

void Alarm::Acknowledge() {
    if (!m_ringing)
        return;
    m_ringing = false;
    m_repeat.stop();
    m_escalate.stop();
    if (m_sound)
        m_sound->stop();
    if (m_notifier)
        m_notifier->CloseAlarms();
    Q_EMIT RingingChanged(false);
}

void Alarm::Sound() {
    ++m_soundings;
    // Without an audio output the sound effect would stay silent: the system beep then.
    if (QMediaDevices::audioOutputs().isEmpty()) {
        QApplication::beep();
        return;
    }
    if (!m_sound) {
        m_sound = std::make_unique<QSoundEffect>();
        m_sound->setSource(QUrl(QLatin1String(ResourcePaths::kAlarmSound)));
    }
    if (m_sound->status() == QSoundEffect::Error) {
        QApplication::beep();
        return;
    }
    m_sound->play();
}
