// SPDX-License-Identifier: Apache-2.0
#pragma once
// The alarm that insists (the window program's "Alarm Until Acknowledged", alarm.on): a new
// record's alert sounds it, and it sounds again every few seconds (the sound we ship through Qt
// Multimedia, or the system beep where there is no audio output) and shows a notification with
// an Acknowledge action, until the user acknowledges it (the notification, the tray, the
// window). With an escalation time set (alarm.escalate_minutes), an alarm nobody acknowledged
// by then is handed on once (Escalate) for the channels marked for it. Main thread only.

#include "session/Alert.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <memory>

class DesktopNotifier;
class QSoundEffect;

class Alarm : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds kRepeat{5};

    explicit Alarm(QObject* parent = nullptr);
    ~Alarm() override;

    void SetOn(bool on);
    bool IsOn() const { return m_on; }
    // Zero: never escalated.
    void SetEscalateAfter(std::chrono::minutes after) { m_escalateAfter = after; }
    // A new record's alert: sounds the alarm (when on) and keeps it sounding.
    void Raise(const Alert& alert);
    bool IsRinging() const { return m_ringing; }
    // The user has seen it: the sound stops, the alarm's notifications go.
    void Acknowledge();

    // Tests: a shorter repeat and escalation, and how often it sounded.
    void SetTimes(std::chrono::milliseconds repeat, std::chrono::milliseconds escalate) {
        m_repeatTime = repeat;
        m_escalateTime = escalate;
    }
    int Soundings() const { return m_soundings; }

Q_SIGNALS:
    // It started ringing, or was acknowledged.
    void RingingChanged(bool ringing);
    // Nobody acknowledged it in time: `alert` (the latest) goes to the escalation channels.
    void Escalate(const Alert& alert);
    // The alarm's notification was clicked: show the page of `site`.
    void ShowPage(const QString& site);

private:
    void Sound();

    bool m_on = false;
    bool m_ringing = false;
    bool m_escalated = false;
    int m_soundings = 0;
    Alert m_latest;
    std::chrono::minutes m_escalateAfter{0};
    std::chrono::milliseconds m_repeatTime{kRepeat};
    std::chrono::milliseconds m_escalateTime{0}; // tests; zero: from m_escalateAfter
    QTimer m_repeat;
    QTimer m_escalate;
    std::unique_ptr<QSoundEffect> m_sound;
    std::unique_ptr<DesktopNotifier> m_notifier;
};
