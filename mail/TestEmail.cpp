// SPDX-License-Identifier: Apache-2.0
#include "mail/TestEmail.h"

#include "mail/SmtpAlertSender.h"

// Runs one alert through a sender of its own and turns what the sender reports into a verdict.
// Start clears the last result, fills an AlertRequest and hands it over; OnAlertEnded keeps the
// outcome, and OnSenderFinished reads it, sets the verdict and emits finished(). The outcome has
// to be stored before the sender's finished signal is handled, or the error text is empty.
// m_running turns away a second Start and makes a finished signal outside a test do nothing.
TestEmail::TestEmail(QObject* parent)
    : QObject(parent), m_sender(std::make_unique<SmtpAlertSender>(m_doc, m_signals, nullptr)) {
    connect(m_sender.get(), &SmtpAlertSender::finished, this, &TestEmail::OnSenderFinished);
    connect(m_sender.get(), &SmtpAlertSender::alertEnded, this,
            [this](quint64, const AlertOutcome& outcome) { OnAlertEnded(outcome); });
}

// Defined here because the header only forward-declares SmtpAlertSender, which unique_ptr needs
// complete to delete. The sender is declared after m_doc and m_signals, so it is destroyed before
// the two objects it was built with.
TestEmail::~TestEmail() = default;

void TestEmail::SetReplyTimeout(std::chrono::milliseconds timeout) {
    m_sender->SetReplyTimeout(timeout);
}

bool TestEmail::IsRunning() const {
    return m_running;
}

void TestEmail::Start(const std::string& server, const std::string& from, const std::string& to,
                      const SmtpSettings& smtp, std::unique_ptr<PasswordSource> passwords,
                      SmtpTranscript* transcript) {
    // A call during a test is dropped together with its password source; finished() then comes
    // only for the test already under way.
    if (m_running)
        return;
    // Set before OnSendAlert: if the sender finished inside that call, OnSenderFinished would
    // otherwise return early and no verdict would come.
    m_running = true;
    m_sent = false;
    m_verdict.clear();
    // Otherwise a test that ends without alertEnded would be judged by the outcome of the one
    // before.
    m_outcome.reset();
    // The test is asked for to try the login as it stands, also after a refusal.
    m_sender->ForgetRefusedLogins();
    m_doc.ClearErrors();
    m_doc.ClearMatches();
    AlertRequest request;
    request.recordIndex = m_doc.AddMatch(kRecord);
    request.record = kRecord;
    request.subject = kSubject;
    request.server = server;
    request.from = from;
    request.to = to;
    request.settingsComplete = true;
    request.smtp = smtp;
    m_sender->SetTranscript(transcript);
    m_sender->SetPasswordSource(std::move(passwords));
    m_sender->OnSendAlert(std::move(request));
}

void TestEmail::OnSenderFinished() {
    if (!m_running)
        return;
    // Cleared before finished() is emitted, so a slot connected to it already sees IsRunning()
    // false and can call Start again.
    m_running = false;
    m_sender->SetPasswordSource(nullptr);
    if (m_outcome && m_outcome->IsDelivered()) {
        m_sent = true;
        m_verdict = "Sent";
    } else {
        const std::string error = m_outcome ? m_outcome->entry : std::string();
        const std::string advice = Advice(error);
        m_verdict = advice.empty() ? error : error + "\n" + advice;
    }
    Q_EMIT finished();
}

void TestEmail::OnAlertEnded(const AlertOutcome& outcome) {
    m_outcome = outcome;
}

std::string TestEmail::Advice(const std::string& error) {
    // Only the opening words are compared, so an entry may go on with details. The first match
    // wins: a text that begins with another one's words must be tested before it.
    const auto is = [&error](const char* text) { return error.starts_with(text); };
    if (is(SmtpAlertSender::kHostUnreachable))
        return "Check the server name and port, and that this computer may reach that server.";
    if (is(SmtpAlertSender::kAddressRejected))
        return "Check the FROM and TO addresses.";
    if (is(SmtpAlertSender::kStartTlsRequired))
        return "STARTTLS usually runs on port 587, TLS on connect on 465.";
    if (is(SmtpAlertSender::kLoginRequired))
        return "Most providers take mail only from a logged-in user over STARTTLS or TLS: set up "
               "the user name and password they give.";
    if (is(SmtpAlertSender::kTryLater) || is(SmtpAlertSender::kTryLaterNotRetried))
        return "The server is busy or holds back mail from senders it does not know yet: try "
               "again in a few minutes.";
    if (is(SmtpAlertSender::kNoAnswer))
        return "Check the port and the security choice: a server that waits for TLS on connect "
               "says nothing to a plain greeting.";
    if (is(SmtpAlertSender::kGreetingRefused))
        return "The greeting names the domain of the FROM address: check that address.";
    if (is(SmtpAlertSender::kUnexpectedReply))
        return "Check the server name and port: they may belong to another service than mail.";
    if (is(SmtpAlertSender::kStartTlsNotOffered))
        return "Choose TLS on connect (usually port 465), or the security your provider names.";
    if (is(SmtpAlertSender::kCertificateUntrusted))
        return "Check that the server name is the one your provider gives; a server with a "
               "certificate of its own needs its authority in this system's trust store.";
    if (is(SmtpAlertSender::kTlsFailed))
        return "Check the security choice and the port: STARTTLS usually runs on 587, TLS on "
               "connect on 465.";
    if (is(SmtpAlertSender::kLoginRefused))
        return "Check the user name and the password; some providers want an app password "
               "made for mail programs.";
    if (is(SmtpAlertSender::kLoginFailed))
        return "Check the security choice: many servers offer a login only over STARTTLS or TLS.";
    if (is(SmtpAlertSender::kPasswordMissing))
        return "Type the password again, or check where it is kept.";
    if (is(SmtpAlertSender::kAddressUnusable))
        return "Type the plain address only, like name@example.org, without a name or <>.";
    if (is(SmtpAlertSender::kDataRefused) || is(SmtpAlertSender::kMessageRefused))
        return "The server refused the message itself: its reply says why.";
    // An error without a hint gives an empty string, and the verdict is then the entry alone, with
    // no second line.
    return {};
}
