// SPDX-License-Identifier: Apache-2.0
#pragma once
// One monitoring session: what running the monitor means for either program, below both front
// ends. It owns the monitor signals, the worker, the SMTP alert sender and the program's
// preferences; it loads the settings at start-up, takes the steps of the start command, hands
// each alert to the sender as a copy made when it is asked for, and closes down in order. It is
// the worker's host: posted and sent messages reach the main thread through it, and a closing
// session answers every pending sent call at once. What the user sees it leaves to its front
// end (SessionFrontEnd), which it tells on the main thread. Each record also goes into the kept
// history (HistoryFile), may raise a desktop notification (DesktopNotifier), and, with "alert
// only on lines not seen before", a line already in the history raises neither mail nor
// notification. It keeps the status of each site for the run (SiteStatusTable). Alerts reach
// the user through its alert channels (AlertChannels): mail by the worker's hand-over, the
// desktop notification as soon as the record is added.
//
// Created, used and destroyed on the main thread (the one with the Qt event loop). The document
// and the front end belong to the program and must outlive the session; Shutdown (or the
// destructor) joins the worker before either may go.

#include "core/MonitorSignals.h"
#include "core/Preferences.h"
#include "core/SiteOptions.h"
#include "engine/run/MonitorHost.h"
#include "engine/run/MonitorThread.h"
#include "engine/run/MonitorWorker.h"
#include "mail/SmtpSettings.h"
#include "session/Alert.h"
#include "session/AlertChannels.h"
#include "session/SiteStatusTable.h"

#include <QObject>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

class CWexDoc;
class HistoryFile;
class MailChannel;
class NotificationChannel;
class OutboxSender;
class SessionFrontEnd;
class SmtpAlertSender;

class MonitorSession : public QObject, public MonitorHost {
    Q_OBJECT
public:
    // What a front end may change about one run.
    struct StartOptions {
        std::optional<int> rate;       // replaces the search rate for this run (never saved)
        bool oneRound = false;         // end once every site has had one attempt
        std::optional<MatchMode> mode; // replaces the match mode for this run (never saved)
        std::optional<AlertRule> rule = std::nullopt; // replaces alerts.rule for this run
        // Replace alerts.new_only and alerts.notify of the preferences for this run.
        std::optional<bool> newOnly = std::nullopt;
        std::optional<bool> notify = std::nullopt;
    };

    // The status line of a stop that waits for the download in progress.
    static constexpr const char* kStopping = "Stopping after this download\xe2\x80\xa6";
    // The summary of a desktop notification ends the word and begins the site with this.
    static constexpr const char* kNotificationJoin = " found at ";

    MonitorSession(CWexDoc& doc, SessionFrontEnd& frontEnd, QObject* parent = nullptr);
    ~MonitorSession() override;
    MonitorSession(const MonitorSession&) = delete;
    MonitorSession& operator=(const MonitorSession&) = delete;

    // Start-up: the four settings files, the email switch and the preferences are loaded, the
    // searching flag cleared.
    void OnInitialUpdate();
    // The start command: the lists (asking the front end when one is empty), the rate, the
    // document prepared, the worker started. True when a run began.
    bool OnSearchStart() { return OnSearchStart(StartOptions()); }
    bool OnSearchStart(const StartOptions& options);
    // The stop command: the run ends after its current step; a wait for the mail server ends.
    void OnSearchStop();
    // The second stop: as the stop command, and the download in progress ends now too; the
    // lines it read are searched, and its entry says that the user stopped it.
    void OnSearchStopNow();
    // A stop has been asked for and the run has not halted yet.
    bool IsStopPending() const { return m_stopPending; }

    // Sets one of the flags of the preferences file and saves it; false, with the reason in
    // `problem` when given, when the file could not be saved (the flag holds for the session).
    // alerts.new_only and alerts.notify take effect at once, also during a run.
    bool SetPreferenceFlag(const char* key, bool on, std::string* problem = nullptr);

    // The status of each site of the current (or last) run.
    const SiteStatusTable& SiteStatus() const { return m_siteStatus; }
    // The kept history of records (made by OnInitialUpdate, in the data directory of then).
    HistoryFile& History() { return *m_history; }

    // The handlers of the worker's WM_SEARCH_PROGRESS and WM_SEND_ALERT, on the main thread.
    void OnSearchProgress(int code, int lParam);
    // `word`: the place of the record's word in the run's list (WM_SEND_ALERT's lParam).
    void OnSendAlert(int index, int word = -1);

    // From the start command until the worker's halt has been handled.
    bool IsRunActive() const;
    bool IsClosing() const;
    // An email alert is being sent or waits (MailFinished follows when this turns false).
    bool IsMailing() const;
    // A desktop notification is on its way to the desktop (NotificationsSent follows when this
    // turns false).
    bool IsNotifying() const;
    // An alert is on its way to one of the user's URL channels (ChannelsSent follows when this
    // turns false).
    bool IsSendingToChannels() const;

    // Ends the session for good: the searching flag cleared, pending sent calls answered, the
    // sender shut down, a waiting worker released, the download aborted, the worker joined.
    // The front end then hears, once, what the run had still to tell (new records and errors,
    // the halt); nothing after. Safe to call more than once.
    void Shutdown();

    // tarvolk-cli's email options, over preferences.conf for every run of the session; nothing
    // is saved. The settings are read at each start (the dialog cannot change them mid-run).
    void SetSmtpOverrides(std::optional<std::string> security, std::optional<std::string> user);

    MonitorSignals& Signals() { return m_signals; }
    const Preferences& GetPreferences() const { return m_preferences; }
    // How the run that is going on, or was started last, reads its pages: `match.mode` of
    // preferences.conf as it was at the start, or the front end's choice for the run.
    MatchMode RunMode() const { return m_runMode; }
    // When a hit became a record in that run: `alerts.rule` as it was at the start, or the
    // front end's choice for the run.
    AlertRule RunRule() const { return m_runRule; }
    SmtpAlertSender& AlertSender();
    // The session's alert channels; a channel registered here is given the alerts of the runs
    // to come.
    AlertChannels& Channels() { return m_channels; }
    // An alarm nobody acknowledged in time: `alert` goes to the channels marked for it.
    void Escalate(const Alert& alert) { m_channels.Escalate(alert); }
    // What keeps and retries the alerts of the channels (tests shorten its timing and set its
    // clock).
    OutboxSender& Outbox() { return *m_outbox; }
    // The timing and download limits of the runs to come (tests shorten them).
    void SetRunConfig(const MonitorRunConfig& config) { m_config = config; }

    // MonitorHost: called by the worker from its thread (Post and Send from any thread).
    CWexDoc& GetDocument() override { return m_doc; }
    int IsSearching() override { return m_signals.IsSearching(); }
    AutoResetEvent& GetAlertDoneEvent() override { return m_signals.AlertDoneEvent(); }
    void Post(unsigned message, int wParam, int lParam) override;
    void Send(unsigned message, int wParam, int lParam) override;
    void RequestRedraw(HostView view) override;
    void RequestBeep() override;
    bool RecordAdded(const AddedRecord& record) override;
    void SiteChecked(const SiteCheck& check) override;

Q_SIGNALS:
    // The alert sender has become idle: no exchange runs and no alert waits.
    void MailFinished();
    void NotificationsSent();
    void ChannelsSent();

private:
    void HandleMessage(unsigned message, int wParam, int lParam);
    // Runs `call` on the main thread's event loop, in the order of the calls; returns at once.
    void QueueOnMainThread(std::function<void()> call);
    // Runs `call` on the main thread and waits for it, unless closing has begun (then, and
    // once it begins, it returns at once without the call). True when the call ran.
    bool CallOnMainThread(std::function<void()> call);
    // The records or errors added since the front end was last told (up to the `upTo`th).
    void ShowNewRecords(bool evenIfNone, std::uint64_t upTo = UINT64_MAX);
    void ShowNewErrors(bool evenIfNone, std::uint64_t upTo = UINT64_MAX);
    bool StartLists();
    void ApplyAlertFlags(const StartOptions& options);
    // The alert of a record the worker added.
    Alert AlertFor(const AddedRecord& record) const;
    // The user's URL channels, as channels.txt lists them now; what cannot be used is a notice.
    void LoadChannels();

    CWexDoc& m_doc;
    SessionFrontEnd& m_frontEnd;
    MonitorSignals m_signals;
    Preferences m_preferences;
    std::string m_emailFileProblem; // why email.dat could not be read at start-up, if it could not
    MonitorRunConfig m_config;
    MatchMode m_runMode = MatchMode::Source;
    // The run's options of single sites: an alert names the mode its page was read in. Written
    // at the start, while no worker runs; read by the worker's RecordAdded.
    SiteOptions m_runSiteOptions;
    AlertRule m_runRule = AlertRule::Once;
    std::unique_ptr<HistoryFile> m_history;
    AlertChannels m_channels;                      // main thread only
    MailChannel* m_mail = nullptr;                 // in m_channels
    NotificationChannel* m_notification = nullptr; // in m_channels
    std::unique_ptr<OutboxSender> m_outbox;        // after the channels: it goes first
    SiteStatusTable m_siteStatus;                  // main thread only

    // The alerts of records the worker may yet hand over for mail (WM_SEND_ALERT), by record
    // index: made on the worker's thread, taken on the main thread. Emptied at each start.
    std::mutex m_handOverMutex;
    std::map<int, Alert> m_handOver;

    // Read by the worker in RecordAdded; set on the main thread.
    std::atomic<bool> m_newOnly{false};
    bool m_alertGone = false; // alerts.gone of the run; written before the worker starts
    std::atomic<bool> m_historyProblemTold{false}; // once per run
    std::optional<std::string> m_smtpSecurityOverride;
    std::optional<std::string> m_smtpUserOverride;

    // Main thread only.
    std::uint64_t m_recordsShown = 0;
    std::uint64_t m_errorsShown = 0;
    bool m_runActive = false; // a run's halt has yet to reach the front end
    bool m_stopPending = false;

    std::atomic<bool> m_beepPending{false};

    // Sent calls wait on m_callDone until handled or until closing has begun.
    mutable std::mutex m_callMutex;
    std::condition_variable m_callDone;
    bool m_closing = false; // under m_callMutex

    // Last, so that it is joined before anything the worker uses goes away.
    MonitorWorker m_worker;
};
