// SPDX-License-Identifier: Apache-2.0
#include "session/MonitorSession.h"

#include "core/ChannelList.h"
#include "core/DataDirectory.h"
#include "core/HistoryFile.h"
#include "core/Messages.h"
#include "core/SettingsStore.h"
#include "core/WexDoc.h"
#include "core/WordOptions.h"
#include "engine/run/AlertState.h"
#include "frontend/SearchStart.h"
#include "mail/PasswordSourceChoice.h"
#include "mail/SmtpAlertSender.h"
#include "session/MailChannel.h"
#include "session/NotificationChannel.h"
#include "session/OutboxSender.h"
#include "session/RenderHelper.h"
#include "session/SessionFrontEnd.h"
#include "session/SiteSettings.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <algorithm>
#include <ctime>
#include <memory>
#include <string>

namespace {

// Qt's event queue is not built with ThreadSanitizer, so the hand-over of a queued call from
// the worker to the main thread is invisible to it, and the call's captures would look like a
// race. The gate, a lock taken around the posting and before the call runs, makes the order
// that the queue already gives visible, at the cost of one uncontended lock per message.
std::mutex& QueueGate() {
    static std::mutex gate;
    return gate;
}

} // namespace

MonitorSession::MonitorSession(CWexDoc& doc, SessionFrontEnd& frontEnd, QObject* parent)
    : QObject(parent), m_doc(doc), m_frontEnd(frontEnd), m_outbox(std::make_unique<OutboxSender>(
                                                             m_channels,
                                                             [this](const std::string& entry) {
                                                                 if (IsClosing())
                                                                     return;
                                                                 m_doc.RecordError(entry);
                                                                 ShowNewErrors(false);
                                                             },
                                                             [this] {
                                                                 if (!IsSendingToChannels())
                                                                     Q_EMIT ChannelsSent();
                                                             })) {
    // Every channel that keeps what it could not deliver goes through the outbox.
    m_channels.SetKeeper([this](AlertChannel& channel, const Alert& alert) {
        return m_outbox->Deliver(channel, alert);
    });
    // The channels, each registered once. The sender runs on this thread; what it records
    // reaches the front end at once.
    m_mail = &m_channels.Add(std::make_unique<MailChannel>(
        m_doc, m_signals,
        [this] {
            if (!IsClosing())
                ShowNewErrors(false);
        },
        [this] { Q_EMIT MailFinished(); }));
    m_notification = &m_channels.Add(
        std::make_unique<NotificationChannel>(m_frontEnd, [this] { Q_EMIT NotificationsSent(); }));
    // The desktop's secret store, unless the front end names another source.
    AlertSender().SetPasswordSource(PasswordSourceChoice::ForDesktop());
    // A mail that may succeed later is tried again from the outbox; its entry says so.
    AlertSender().SetRetriedLater(true);
}

SmtpAlertSender& MonitorSession::AlertSender() {
    return m_mail->Sender();
}

void MonitorSession::SetSmtpOverrides(std::optional<std::string> security,
                                      std::optional<std::string> user) {
    m_smtpSecurityOverride = std::move(security);
    m_smtpUserOverride = std::move(user);
}

MonitorSession::~MonitorSession() {
    Shutdown();
}

void MonitorSession::OnInitialUpdate() {
    LoadWebSites();
    LoadSearchWords();
    LoadSearchRate();
    m_emailFileProblem.clear();
    LoadEmailSettings(&m_emailFileProblem);
    ApplyEmailSwitchRule();
    m_preferences.Load();
    m_history = std::make_unique<HistoryFile>();
    ApplyAlertFlags({});
    m_signals.SetSearching(0);
    // What an earlier program left in the outbox goes out now, to the channels as they are
    // listed (a URL that cannot be used is told at the start of a run).
    Preferences saved;
    saved.Load();
    m_mail->SetRunSettings(
        PasswordSourceChoice::SettingsForRun(saved, m_smtpSecurityOverride, m_smtpUserOverride));
    ChannelList list;
    list.Load();
    std::vector<std::string> problems;
    m_channels.UseUrls(list.Urls(), problems);
    m_outbox->Start();
}

void MonitorSession::ApplyAlertFlags(const StartOptions& options) {
    m_newOnly = options.newOnly.value_or(m_preferences.GetFlag(PreferenceKeys::kNewOnly, false));
    m_notification->SetOn(options.notify.value_or(
        m_preferences.GetFlag(PreferenceKeys::kNotify, m_frontEnd.NotifiesByDefault())));
}

bool MonitorSession::SetPreferenceFlag(const char* key, bool on, std::string* problem) {
    // The file as it is now, so that what another dialog saved since start-up (the email
    // security) is kept; the session's copy follows it.
    Preferences current;
    current.Load();
    current.SetFlag(key, on);
    const bool saved = current.Save();
    m_preferences.SetFlag(key, on);
    if (saved)
        m_preferences = current;
    ApplyAlertFlags({});
    if (saved)
        return true;
    if (problem)
        *problem = "could not save " + DataDirectory::FilePath(Preferences::kFileName);
    return false;
}

// ---- the start and stop commands ----

bool MonitorSession::OnSearchStart(const StartOptions& options) {
    if (IsRunActive() || IsClosing())
        return false;
    if (!StartLists())
        return false;
    // A settings file that breaks the data directory's rules is named, and the run goes on
    // without it.
    std::string rateProblem;
    LoadSearchRate(&rateProblem);
    SearchStart::LoadRateWithDefault();
    // The email security as Email Setup last saved it, with the front end's options over it.
    Preferences saved;
    std::string preferencesProblem;
    saved.Load(&preferencesProblem);
    for (const std::string* problem : {&rateProblem, &m_emailFileProblem, &preferencesProblem})
        if (!problem->empty())
            m_frontEnd.ShowNotice(*problem + "; it is left out");
    m_mail->SetRunSettings(
        PasswordSourceChoice::SettingsForRun(saved, m_smtpSecurityOverride, m_smtpUserOverride));

    if (!m_history)
        m_history = std::make_unique<HistoryFile>();
    ApplyAlertFlags(options);
    m_historyProblemTold = false;
    m_stopPending = false;
    {
        std::lock_guard lock(m_handOverMutex);
        m_handOver.clear();
    }
    // Reached for now, so that a missing service is told at the start, not at the first hit.
    if (m_notification->IsOn())
        m_notification->Start();
    LoadChannels();
    m_outbox->ClearLoginBlocks();

    m_signals.SetSearching(1);
    const SearchStart::RunLists lists = SearchStart::PrepareDocument(m_doc);
    std::vector<std::string> addresses;
    for (int i = 0; i < m_doc.GetSiteCount(); ++i)
        addresses.push_back(m_doc.GetSite(i));
    m_siteStatus.Reset(addresses);
    m_frontEnd.ShowSiteStatus(m_siteStatus, -1);
    if (const std::string leftOut = SearchStart::LeftOutMessage(lists); !leftOut.empty())
        m_frontEnd.ShowNotice(leftOut);
    // A front end may show the notice in a window that was closed meanwhile.
    if (IsClosing())
        return false;

    MonitorRunConfig config = m_config;
    config.oneRound = options.oneRound;
    config.searchRate = options.rate.value_or(g_searchRate.load());
    config.emailAlerts = g_emailEnabled.load() == 1;
    // How pages are read, as last saved too, unless the front end chose for this run.
    m_runMode =
        options.mode.value_or(MatchModes::FromSetting(saved.Get(PreferenceKeys::kMatchMode)));
    config.mode = m_runMode;
    // What becomes a record, likewise; the rules that remember keep their state beside the
    // settings.
    m_runRule =
        options.rule.value_or(AlertRules::FromSetting(saved.Get(PreferenceKeys::kAlertRule)));
    m_alertGone = saved.GetFlag(PreferenceKeys::kAlertGone, false);
    config.rule = m_runRule;
    config.statePath = DataDirectory::FilePath(AlertState::kFileName);
    // The options of the run's words (word-options.conf); a file that cannot be read sets none.
    WordOptions wordOptions;
    if (std::string problem; !wordOptions.Load(&problem))
        m_doc.RecordError("Could not read the word options: " + problem);
    config.wordOptions.clear();
    if (const std::vector<WordOption> forWords = wordOptions.For(m_doc.Words());
        std::any_of(forWords.begin(), forWords.end(),
                    [](WordOption option) { return option != WordOption::None; }))
        config.wordOptions = forWords;
    config.sites = SiteSettings::ForRun(saved);
    m_runSiteOptions = config.sites.siteOptions;
    const bool rendered =
        m_runMode == MatchMode::Rendered || SiteSettings::AnySiteRendered(config.sites.siteOptions);
    if (rendered && config.renderHelper.empty())
        config.renderHelper = RenderHelper::Find(QCoreApplication::applicationDirPath());
    m_runActive = true;
    m_worker.Start(*this, config);
    return true;
}

// The site and word lists from their files; an empty one is the front end's to fill, or the
// start ends with the program's message. A list file that breaks the data directory's rules
// (a FIFO, someone else's link) ends it with what is wrong with it.
bool MonitorSession::StartLists() {
    std::string problem;
    LoadWebSites(&problem);
    if (problem.empty() && g_webSites.IsEmpty() &&
        !m_frontEnd.AskForList(SessionFrontEnd::List::WebSites))
        problem = SearchStart::kNoWebSite;
    if (problem.empty()) {
        LoadSearchWords(&problem);
        if (problem.empty() && g_searchWords.IsEmpty() &&
            !m_frontEnd.AskForList(SessionFrontEnd::List::SearchWords))
            problem = SearchStart::kNoSearchWord;
    }
    if (!problem.empty()) {
        m_frontEnd.ShowStartRefused(problem);
        return false;
    }
    return !IsClosing();
}

void MonitorSession::OnSearchStop() {
    if (IsRunActive())
        m_stopPending = true;
    m_signals.SetSearching(0);
    // A worker waiting for the mail server goes on at once; the sender keeps its alerts.
    m_signals.AlertDoneEvent().Set();
}

void MonitorSession::OnSearchStopNow() {
    OnSearchStop();
    m_worker.StopDownloadNow();
}

bool MonitorSession::IsRunActive() const {
    return m_worker.IsRunning() || m_signals.IsSearching() == 1;
}

bool MonitorSession::IsMailing() const {
    return m_mail->IsBusy();
}

bool MonitorSession::IsNotifying() const {
    return m_notification->IsBusy();
}

// ---- the worker's messages ----

void MonitorSession::OnSearchProgress(int code, int lParam) {
    if (code != PROGRESS_HALTED) {
        m_frontEnd.ShowProgress(code, lParam);
        return;
    }
    // The halt is the worker's last message: its thread is ending or has ended. Whatever made
    // it end (a stop, one round over, a failure of its own), the run is over now.
    m_worker.Join();
    m_signals.SetSearching(0);
    m_runActive = false;
    m_stopPending = false;
    ShowNewRecords(false);
    ShowNewErrors(false);
    m_frontEnd.ShowProgress(code, lParam);
    m_frontEnd.RunHalted();
}

void MonitorSession::OnSendAlert(int index, int word) {
    // Whatever an earlier alert left in the event is not this alert's end.
    m_signals.AlertDoneEvent().Reset();
    // The record and the settings as they are now, not when the exchange gets to them.
    std::optional<Alert> alert;
    {
        std::lock_guard lock(m_handOverMutex);
        if (const auto it = m_handOver.find(index); it != m_handOver.end()) {
            alert = std::move(it->second);
            m_handOver.erase(it);
        }
    }
    if (!alert) {
        AddedRecord record;
        record.index = index;
        record.word = word;
        alert = AlertFor(record);
    }
    // A refused login keeps the alert in the outbox untried: the worker need not wait.
    if (!m_channels.SendTo(*m_mail, *alert))
        m_signals.AlertDoneEvent().Set();
}

Alert MonitorSession::AlertFor(const AddedRecord& record) const {
    Alert alert;
    alert.recordIndex = record.index;
    alert.record = m_doc.GetMatch(record.index);
    if (record.word >= 0 && record.word < m_doc.GetWordCount()) {
        alert.word = m_doc.GetWord(record.word);
        alert.wordIndex = record.word;
    }
    alert.site = record.address;
    alert.line = record.line;
    alert.hitOffset = record.hitOffset;
    alert.gone = record.gone;
    alert.time = std::time(nullptr);
    alert.mode = MatchModes::Name(
        MatchModes::Parse(m_runSiteOptions.For(record.address).mode).value_or(m_runMode));
    alert.rule = AlertRules::Name(m_runRule);
    return alert;
}

void MonitorSession::LoadChannels() {
    ChannelList list;
    std::vector<std::string> problems;
    if (std::string problem; !list.Load(&problem))
        problems.push_back("The alert channels could not be read from " + ChannelList::Path() +
                           ": " + problem);
    m_channels.UseUrls(list.Urls(), problems);
    for (const std::string& problem : problems)
        m_frontEnd.ShowNotice(problem);
}

bool MonitorSession::IsSendingToChannels() const {
    return m_channels.UrlChannelsBusy();
}

void MonitorSession::HandleMessage(unsigned message, int wParam, int lParam) {
    if (IsClosing())
        return;
    switch (message) {
    case WM_SEARCH_PROGRESS:
        OnSearchProgress(wParam, lParam);
        break;
    case WM_SHOW_MATCH:
        m_frontEnd.ShowMatchPage(wParam);
        break;
    case WM_SEND_ALERT:
        OnSendAlert(wParam, lParam);
        break;
    default:
        break;
    }
}

void MonitorSession::QueueOnMainThread(std::function<void()> call) {
    std::lock_guard gate(QueueGate());
    QMetaObject::invokeMethod(
        this,
        [call = std::move(call)] {
            { std::lock_guard gateAfter(QueueGate()); }
            call();
        },
        Qt::QueuedConnection);
}

void MonitorSession::Post(unsigned message, int wParam, int lParam) {
    QueueOnMainThread([this, message, wParam, lParam] { HandleMessage(message, wParam, lParam); });
}

void MonitorSession::Send(unsigned message, int wParam, int lParam) {
    const bool handled = CallOnMainThread(
        [this, message, wParam, lParam] { HandleMessage(message, wParam, lParam); });
    if (!handled && message == WM_SEND_ALERT) {
        // Closing kept this alert from the sender: it must not vanish without a word. The
        // entry reaches the front end with the last ones Shutdown tells.
        const std::string word =
            lParam >= 0 && lParam < m_doc.GetWordCount() ? m_doc.GetWord(lParam) : std::string();
        m_doc.RecordError(SmtpAlertSender::DroppedAtExitEntry(m_doc.GetMatch(wParam), word));
    }
}

void MonitorSession::RequestRedraw(HostView view) {
    // Only what the list held when the worker asked: what it adds later comes with its own
    // request, in its place among the worker's other messages.
    if (view == HostView::Status) {
        const std::uint64_t upTo = m_doc.MatchesAdded();
        QueueOnMainThread([this, upTo] {
            if (!IsClosing())
                ShowNewRecords(true, upTo);
        });
    } else {
        const std::uint64_t upTo = m_doc.ErrorsAdded();
        QueueOnMainThread([this, upTo] {
            if (!IsClosing())
                ShowNewErrors(true, upTo);
        });
    }
}

void MonitorSession::RequestBeep() {
    // One beep waits at most: a page of a million hits must not queue a million.
    if (m_beepPending.exchange(true))
        return;
    QueueOnMainThread([this] {
        m_beepPending = false;
        if (!IsClosing() && m_doc.GetAudibleAlert() == 1)
            m_frontEnd.Beep();
    });
}

// On the worker's thread, in record order: the line is looked up before it is kept, so that
// "seen before" means seen in an earlier run (a run records each site and word once).
// An entry that a word has gone is no record of a hit: it goes to no history, and alerts only
// when alerts.gone is on.
bool MonitorSession::RecordAdded(const AddedRecord& record) {
    Alert alert = AlertFor(record);
    const bool quiet = record.gone
                           ? !m_alertGone
                           : m_newOnly && m_history->Seen(record.address, alert.word, alert.record);
    if (std::string problem;
        !record.gone &&
        !m_history->Append(record.address, alert.word, alert.record, alert.time, &problem) &&
        !m_historyProblemTold.exchange(true)) {
        m_doc.RecordError("Could not add to the history: " + problem);
        RequestRedraw(HostView::Errors);
    }
    if (!record.gone)
        QueueOnMainThread([this, address = record.address, found = record.found] {
            if (!IsClosing())
                m_frontEnd.ShowFoundText(address, found);
        });
    if (quiet)
        return false;
    {
        std::lock_guard lock(m_handOverMutex);
        m_handOver[record.index] = alert;
    }
    QueueOnMainThread([this, alert = std::move(alert)] {
        if (IsClosing())
            return;
        m_channels.Dispatch(alert, AlertChannel::Route::OnRecord);
        m_frontEnd.AlertRaised(alert);
    });
    return true;
}

void MonitorSession::SiteChecked(const SiteCheck& check) {
    QueueOnMainThread([this, check] {
        if (IsClosing())
            return;
        m_siteStatus.Update(check);
        m_frontEnd.ShowSiteStatus(m_siteStatus, check.siteIndex);
    });
}

bool MonitorSession::CallOnMainThread(std::function<void()> call) {
    if (QThread::currentThread() == thread()) {
        call();
        return true;
    }
    // A flag of our own instead of a blocking queued call: closing must be able to release a
    // worker that waits here while the main thread itself waits for that worker.
    auto handled = std::make_shared<bool>(false); // under m_callMutex
    {
        std::lock_guard lock(m_callMutex);
        if (m_closing)
            return false;
    }
    QueueOnMainThread([this, handled, call = std::move(call)] {
        // Closing begins on this thread too, so a call that runs here was handled, and one that
        // finds closing begun has not been and never will be.
        if (IsClosing())
            return;
        call();
        {
            std::lock_guard lock(m_callMutex);
            *handled = true;
        }
        m_callDone.notify_all();
    });
    std::unique_lock lock(m_callMutex);
    m_callDone.wait(lock, [&] { return *handled || m_closing; });
    return *handled;
}

bool MonitorSession::IsClosing() const {
    std::lock_guard lock(m_callMutex);
    return m_closing;
}

void MonitorSession::ShowNewRecords(bool evenIfNone, std::uint64_t upTo) {
    const std::vector<std::string> records = m_doc.TakeNewMatches(m_recordsShown, upTo);
    if (evenIfNone || !records.empty())
        m_frontEnd.ShowNewRecords(records);
}

void MonitorSession::ShowNewErrors(bool evenIfNone, std::uint64_t upTo) {
    const std::vector<std::string> errors = m_doc.TakeNewErrors(m_errorsShown, upTo);
    if (evenIfNone || !errors.empty())
        m_frontEnd.ShowNewErrors(errors);
}

// ---- closing ----

void MonitorSession::Shutdown() {
    {
        std::lock_guard lock(m_callMutex);
        if (m_closing)
            return;
        m_closing = true;
    }
    m_callDone.notify_all();
    m_signals.SetSearching(0);
    m_outbox->Shutdown();
    m_channels.Shutdown();
    // A worker waiting for an email alert to finish need not wait any longer.
    m_signals.AlertDoneEvent().Set();
    m_worker.AbortDownload();
    m_worker.Join();

    ShowNewRecords(false);
    ShowNewErrors(false);
    if (m_runActive) {
        m_runActive = false;
        m_frontEnd.ShowProgress(PROGRESS_HALTED, 0);
        m_frontEnd.RunHalted();
    }
}
