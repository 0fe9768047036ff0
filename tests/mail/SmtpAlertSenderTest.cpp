// SPDX-License-Identifier: Apache-2.0
#include "mail/SmtpAlertSender.h"

#include "core/MonitorSignals.h"
#include "core/SettingsStore.h"
#include "core/WexDoc.h"
#include "mail/FixedPasswordSource.h"
#include "mail/SmtpTranscript.h"
#include "tests/mail/MailText.h"
#include "tests/support/ScriptedSmtpServer.h"
#include "tests/support/SmtpCommands.h"
#include "tests/support/TestLoop.h"

#include <QElapsedTimer>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

using namespace SmtpCommands;
// A complete exchange in the order the server must see it. The message text and its closing dot
// are not commands in this list, so a case whose message is refused after DATA still expects
// exactly these five.
const std::vector<std::string> kAllCommands{kHelo, kMail, kRcpt, kData, kQuit};

// The record text that AddMatch stores. The part up to "found" comes back in the subject, so
// "Tarvolk" gives "Tarvolk found - Email Alert", and the whole text comes back as the mail body.
std::string MatchRecord(const std::string& word) {
    return word + " found at http://example.org/news in the following html text: <p>the news " +
           "about " + word + "</p>";
}

// The message as the server stores it: dot-stuffing undone, the final "." gone.
std::string Unstuffed(const std::string& data) {
    // The last three bytes are the closing dot and its CR LF. The line end in front of them
    // belongs to the text and stays.
    std::string text = data.substr(0, data.size() - 3);
    std::string out;
    bool lineStart = true;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Only the first dot of a line is dropped. Clearing lineStart lets the next dot through,
        // so "..net" becomes ".net" and not "net".
        if (lineStart && text[i] == '.') {
            lineStart = false;
            continue;
        }
        out += text[i];
        // The flag follows the LF, the last byte of a CR LF pair, so a dot after a lone CR would
        // not count as stuffed.
        lineStart = text[i] == '\n';
    }
    return out;
}

// The header ends at the first blank line. If there is none, find gives npos and the whole text is
// split, so a message without a body still yields its lines.
std::vector<std::string> HeaderLines(const std::string& message) {
    return SplitCrLf(message.substr(0, message.find("\r\n\r\n")));
}

// Returns the whole line with the field name, or an empty string if the field is absent. It takes
// the first match and does not join folded lines, so a subject that may be folded has to go
// through SubjectHeader.
std::string HeaderField(const std::string& message, const std::string& name) {
    for (const std::string& line : HeaderLines(message)) {
        // rfind with position 0 can match only at the start of the line, so a field name inside
        // another field's value is not taken for the field.
        if (line.rfind(name + ": ", 0) == 0)
            return line;
    }
    return {};
}

// The Subject field with its folded lines, CR LF between them.
std::string SubjectHeader(const std::string& message) {
    std::string subject;
    for (const std::string& line : HeaderLines(message)) {
        // A line that starts with a space counts only once the subject has begun, so folded lines
        // of earlier fields are passed over. front() needs a line that is not empty, which the cut
        // at the first blank line provides. The first line after that which is no continuation
        // ends the loop.
        if (line.rfind("Subject: ", 0) == 0 || (!subject.empty() && line.front() == ' '))
            subject += (subject.empty() ? "" : "\r\n") + line;
        else if (!subject.empty())
            break;
    }
    return subject;
}

// Needs a message with a blank line after its header. The 4 steps over the CR LF CR LF that ends
// the header, and the body comes back still encoded.
std::string Body(const std::string& message) {
    return message.substr(message.find("\r\n\r\n") + 4);
}

// Holds a sender with the document and signals it reports to. A test chooses the server, adds a
// match, sends it, waits until the sender is idle, and then reads the error entries and the
// worker's event.
class SenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Shorter than the default of 30 seconds, so a test that meets an unexpected silence fails
        // soon. A test that needs the default has to build its own sender.
        sender.SetReplyTimeout(2s);
        QObject::connect(&sender, &SmtpAlertSender::finished, [this] { ++finishedSignals; });
    }
    // The settings are global and outlive the fixture. Without this, a test would start with the
    // server address of the one before it.
    void TearDown() override { g_emailSettings.RemoveAll(); }

    void UseServer(const std::string& server) {
        // The order matters, as requests read these entries by position: server, sender address,
        // recipient, then the switch. The server entry may hold a host alone or host:port.
        g_emailSettings = StringList{server, kFrom, kTo, "email on"};
    }
    int AddMatch(const std::string& word) { return doc.AddMatch(MatchRecord(word)); }
    // The request takes its record and settings from the document and the global list at this
    // moment, so UseServer and AddMatch have to run before it.
    void Send(int index) { sender.OnSendAlert(AlertRequest::FromSettings(doc, index)); }
    // False means that the sender was still busy when the time ran out, so callers assert on the
    // result before they look at sessions or entries. Being idle also means that no alert is
    // waiting in the queue.
    bool SendAndWait(int index, std::chrono::milliseconds timeout = 5000ms) {
        Send(index);
        return WaitUntil([this] { return !sender.IsBusy(); }, timeout);
    }
    std::vector<std::string> Errors() const {
        std::vector<std::string> errors;
        for (int i = 0; i < doc.GetErrorCount(); ++i)
            errors.push_back(doc.GetError(i));
        return errors;
    }
    // A wait of zero only asks for the present state. The event must therefore be set by the time
    // the sender stops being busy, not some time later.
    bool AlertDoneWasSet() { return monitorSignals.AlertDoneEvent().Wait(0ms); }

    CWexDoc doc;
    MonitorSignals monitorSignals;
    // Counts the calls of the callback given to the sender, which tells whether each new error
    // entry was also announced.
    int errorsChanged = 0;
    int finishedSignals = 0;
    // Declared last on purpose of order: members are built from top to bottom and destroyed in
    // reverse, so the document, the signals and the counters exist for as long as the sender can
    // use them.
    SmtpAlertSender sender{doc, monitorSignals, [this] { ++errorsChanged; }};
};

// One scripted server and what the sender must make of it. The rows are filled by position, so a
// new field belongs at the end with a default, or every row has to change.
struct ScriptCase {
    const char* name;
    std::function<void(SmtpScript&)> script;
    std::vector<std::string> commands;
    std::string error; // empty: the alert went through
    // True when the server received the whole message up to the closing dot, whether or not it
    // then accepted it. RefusesMessage has true here together with a permanent failure.
    bool delivered;
    AlertOutcome::Kind kind = AlertOutcome::Kind::Delivered;
    // Only a row that waits for a silent server needs a shorter value. The error text names this
    // time, so the two have to agree.
    std::chrono::milliseconds replyTimeout = 2s;
};

// GoogleTest finds this by argument lookup, so it must stay in the namespace of ScriptCase.
// Without it a failing case would be printed as raw bytes instead of its name.
void PrintTo(const ScriptCase& c, std::ostream* os) {
    *os << c.name;
}

class SenderScript : public SenderTest, public ::testing::WithParamInterface<ScriptCase> {};

// Plays one row from connection to idle and checks it from four sides: the outcome signal, what
// the server saw, the error entries, and the release of the worker.
TEST_P(SenderScript, RunsTheExchange) {
    const ScriptCase& c = GetParam();
    SmtpScript script;
    // The row changes a script that otherwise accepts everything. This must come before the server
    // is built from the script.
    c.script(script);
    ScriptedSmtpServer server(script);
    UseServer(server.Address());
    sender.SetReplyTimeout(c.replyTimeout);
    const int index = AddMatch("Tarvolk");

    std::vector<std::pair<quint64, AlertOutcome>> outcomes;
    QObject::connect(
        &sender, &SmtpAlertSender::alertEnded,
        [&](quint64 id, const AlertOutcome& outcome) { outcomes.emplace_back(id, outcome); });
    AlertRequest request = AlertRequest::FromSettings(doc, index);
    // A number unlike any default, so that finding it in alertEnded proves that the request's own
    // id was carried through.
    request.alertId = 77;

    QElapsedTimer clock;
    clock.start();
    sender.OnSendAlert(std::move(request));
    ASSERT_TRUE(WaitUntil([this] { return !sender.IsBusy(); }, 5s));
    // Guards against a case that passes only by waiting. NeverAnswers has three waits, for the
    // greeting, HELO and QUIT, which at 150 ms take about 450 ms; at the usual 2 s they would take
    // 6 s and fail.
    EXPECT_LT(clock.elapsed(), 3000);
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].first, 77u);
    EXPECT_EQ(outcomes[0].second.kind, c.kind);
    EXPECT_EQ(outcomes[0].second.entry, c.error);

    // Exactly one session also shows that a temporary failure is not tried again on a new
    // connection.
    ASSERT_EQ(server.Sessions().size(), 1u);
    const SmtpSession& session = server.Sessions().front();
    EXPECT_EQ(session.commands, c.commands);
    EXPECT_EQ(session.dataDone, c.delivered);
    EXPECT_TRUE(OnlyCrLfLineEnds(session.wire));
    // A failure leaves one entry and one announcement, and a success leaves neither. The entry in
    // the document has to equal the one in the outcome.
    if (c.error.empty()) {
        EXPECT_TRUE(Errors().empty());
        EXPECT_EQ(errorsChanged, 0);
    } else {
        EXPECT_EQ(Errors(), std::vector<std::string>{c.error});
        EXPECT_EQ(errorsChanged, 1);
    }
    // The worker waits on this event after success and failure alike, so a path that forgot to set
    // it would leave the worker blocked.
    EXPECT_TRUE(AlertDoneWasSet());
    // The signal is waited for and not just read, so it may arrive after the sender has already
    // stopped being busy.
    EXPECT_TRUE(WaitUntil([this] { return finishedSignals == 1; }));
}

std::string Rejected(const std::string& detail) {
    return std::string(SmtpAlertSender::kAddressRejected) + " (" + detail + ")";
}
// Error entries have the form "headline (detail)". The headline is a constant of the sender, and
// the detail names the step and quotes the server's reply.
std::string Entry(const char* headline, const std::string& detail) {
    return std::string(headline) + " (" + detail + ")";
}
// In these rows a 4xx reply, a closed connection and a missing answer are temporary. A 5xx reply,
// or a code that does not fit the step, is permanent.
constexpr auto kTemporary = AlertOutcome::Kind::TemporaryFailure;
constexpr auto kPermanent = AlertOutcome::Kind::PermanentFailure;

// Each row overrides only the replies it names. QUIT is absent from the expected commands only
// where the server has closed the connection; after a refusal the sender still says goodbye. The
// function at the end turns the row's name into the test's name, so names must be unique and made
// of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Scripts, SenderScript,
    ::testing::Values(
        ScriptCase{"NormalExchange", [](SmtpScript&) {}, kAllCommands, "", true},
        ScriptCase{"Accepts251",
                   [](SmtpScript& s) {
                       // 251 is consent here just as 250 is. Being a 2xx code is not enough,
                       // though: the rows with 220 at MAIL and RCPT expect a failure.
                       s.replies["MAIL"] = {"251 sender ok\r\n"};
                       s.replies["RCPT"] = {"251 user not local; will forward\r\n"};
                   },
                   kAllCommands, "", true},
        ScriptCase{"RejectsAtHelo",
                   [](SmtpScript& s) { s.replies["HELO"] = {"421 busy\r\n"}; },
                   {kHelo, kQuit},
                   Entry(SmtpAlertSender::kTryLaterNotRetried, "reply to HELO: 421 busy"),
                   false,
                   kTemporary},
        ScriptCase{"RefusesHelo",
                   [](SmtpScript& s) { s.replies["HELO"] = {"501 bad name\r\n"}; },
                   {kHelo, kQuit},
                   Entry(SmtpAlertSender::kGreetingRefused, "reply to HELO: 501 bad name"),
                   false,
                   kPermanent},
        ScriptCase{"RejectsAtMail",
                   [](SmtpScript& s) { s.replies["MAIL"] = {"550 no such sender\r\n"}; },
                   {kHelo, kMail, kQuit},
                   Rejected("reply to MAIL FROM: 550 no such sender"),
                   false,
                   kPermanent},
        ScriptCase{"StarttlsDemandedAtMail",
                   [](SmtpScript& s) {
                       // The code 530 and the status 5.7.0 are the same as in the next row. Only
                       // the words of the reply tell a demand for STARTTLS from a demand for a
                       // login.
                       s.replies["MAIL"] = {"530 5.7.0 Must issue a STARTTLS command first\r\n"};
                   },
                   {kHelo, kMail, kQuit},
                   Entry(SmtpAlertSender::kStartTlsRequired,
                         "reply to MAIL FROM: 530 5.7.0 Must issue a STARTTLS command first"),
                   false,
                   kPermanent},
        ScriptCase{
            "LoginDemandedAtMail",
            [](SmtpScript& s) { s.replies["MAIL"] = {"530 5.7.0 Authentication required\r\n"}; },
            {kHelo, kMail, kQuit},
            Entry(SmtpAlertSender::kLoginRequired,
                  "reply to MAIL FROM: 530 5.7.0 Authentication required"),
            false,
            kPermanent},
        ScriptCase{"Refuses220AtMail",
                   [](SmtpScript& s) { s.replies["MAIL"] = {"220 ok\r\n"}; },
                   {kHelo, kMail, kQuit},
                   Entry(SmtpAlertSender::kUnexpectedReply, "reply to MAIL FROM: 220 ok"),
                   false,
                   kPermanent},
        ScriptCase{"RejectsAtRcpt",
                   [](SmtpScript& s) {
                       // The entry joins both lines into one. The first keeps its "550-", the
                       // second loses its code, which gives "550-5.1.1 no such user 5.1.1 try
                       // another".
                       s.replies["RCPT"] = {"550-5.1.1 no such user\r\n550 5.1.1 try another\r\n"};
                   },
                   {kHelo, kMail, kRcpt, kQuit},
                   Rejected("reply to RCPT TO: 550-5.1.1 no such user 5.1.1 try another"),
                   false,
                   kPermanent},
        ScriptCase{"GreylistedAtRcpt",
                   [](SmtpScript& s) {
                       // At the same step a 550 blames the address, but a 451 does not: the alert
                       // gets the try-later headline, so the reader is not sent looking for a
                       // wrong address.
                       s.replies["RCPT"] = {"451 4.7.1 Greylisted, try again in 5 minutes\r\n"};
                   },
                   {kHelo, kMail, kRcpt, kQuit},
                   Entry(SmtpAlertSender::kTryLaterNotRetried,
                         "reply to RCPT TO: 451 4.7.1 Greylisted, try again in 5 minutes"),
                   false,
                   kTemporary},
        ScriptCase{"Refuses220AtRcpt",
                   [](SmtpScript& s) { s.replies["RCPT"] = {"220 ok\r\n"}; },
                   {kHelo, kMail, kRcpt, kQuit},
                   Entry(SmtpAlertSender::kUnexpectedReply, "reply to RCPT TO: 220 ok"),
                   false,
                   kPermanent},
        ScriptCase{"MultiLineReplies",
                   [](SmtpScript& s) {
                       // A hyphen after the code means that more lines follow, and a space marks
                       // the last one. A sender that acted on the first line would take the second
                       // for the reply to its next command.
                       s.greeting = {"220-test.invalid first line\r\n220 second line\r\n"};
                       s.replies["HELO"] = {"250-hello\r\n250-SIZE 10000\r\n250 HELP\r\n"};
                       s.replies["RCPT"] = {"250-one\r\n250 two\r\n"};
                   },
                   kAllCommands, "", true},
        ScriptCase{"RepliesSplitOverPackets",
                   [](SmtpScript& s) {
                       // The pieces are cut at awkward places: inside the code ("22" and "0
                       // ready") and, for HELO, across a line end. The sender has to collect bytes
                       // until a line is complete before it reads the code.
                       s.greeting = {"22", "0 ready\r\n"};
                       s.replies["HELO"] = {"250-hel", "lo\r\n25", "0 ok\r\n"};
                       s.replies["MAIL"] = {"250 o", "k\r\n"};
                   },
                   kAllCommands, "", true},
        ScriptCase{"ClosesBeforeRcptReply",
                   [](SmtpScript& s) { s.closeOn = "RCPT"; },
                   {kHelo, kMail, kRcpt},
                   Entry(SmtpAlertSender::kNoAnswer,
                         "the server closed the connection before its reply to RCPT TO"),
                   false,
                   kTemporary},
        ScriptCase{"ClosesAtData",
                   [](SmtpScript& s) { s.closeOn = "DATA"; },
                   {kHelo, kMail, kRcpt, kData},
                   Entry(SmtpAlertSender::kNoAnswer,
                         "the server closed the connection before its reply to DATA"),
                   false,
                   kTemporary},
        ScriptCase{"RefusesData", [](SmtpScript& s) { s.replies["DATA"] = {"554 no\r\n"}; },
                   kAllCommands,
                   std::string(SmtpAlertSender::kDataRefused) + " (reply to DATA: 554 no)", false,
                   kPermanent},
        ScriptCase{"RefusesMessage",
                   [](SmtpScript& s) { s.replies["."] = {"552 too much mail\r\n"}; }, kAllCommands,
                   std::string(SmtpAlertSender::kMessageRefused) +
                       " (reply to the end of the message: 552 too much mail)",
                   true, kPermanent},
        ScriptCase{"NeverAnswers",
                   [](SmtpScript& s) { s.silent = true; },
                   {kHelo, kQuit},
                   Entry(SmtpAlertSender::kNoAnswer, "no greeting within 150 ms"),
                   false,
                   kTemporary,
                   150ms}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

TEST_F(SenderTest, MessageCarriesHeaderAndRecord) {
    ScriptedSmtpServer server;
    UseServer(server.Address());
    // A second record in front of the wanted one, so the test fails if the index is ignored and
    // the first record is sent.
    AddMatch("other");
    const int index = AddMatch("Tarvolk");
    ASSERT_TRUE(SendAndWait(index));
    ASSERT_EQ(server.Sessions().size(), 1u);
    EXPECT_EQ(monitorSignals.GetAlertMatchIndex(), index);
    const std::string message = Unstuffed(server.Sessions()[0].data);
    EXPECT_EQ(HeaderField(message, "Subject"), "Subject: Tarvolk found - Email Alert");
    EXPECT_EQ(HeaderField(message, "From"), "From: " + kFrom);
    EXPECT_EQ(HeaderField(message, "To"), "To: " + kTo);
    EXPECT_FALSE(HeaderField(message, "Date").empty());
    // The date and the first part of the id differ from run to run, so only their presence and the
    // fixed ending can be checked.
    EXPECT_TRUE(HeaderField(message, "Message-ID").ends_with("@example.org>"));
    EXPECT_EQ(HeaderField(message, "Content-Type"), "Content-Type: text/plain; charset=UTF-8");
    EXPECT_EQ(HeaderField(message, "Content-Transfer-Encoding"),
              "Content-Transfer-Encoding: quoted-printable");
    // Quoted-printable may escape bytes and break long lines, so the body is compared after
    // decoding.
    EXPECT_EQ(DecodeQuotedPrintable(Body(message)), MatchRecord("Tarvolk"));
}

// Covers two characters with a meaning elsewhere: a dot at the start of a line, which SMTP
// doubles, and a percent sign, which text formatting could take as a placeholder.
TEST_F(SenderTest, WordWithDotOrPercentStandsUnchanged) {
    ScriptedSmtpServer server;
    UseServer(server.Address());
    ASSERT_TRUE(SendAndWait(AddMatch(".net")));
    ASSERT_TRUE(SendAndWait(AddMatch("100%")));
    ASSERT_EQ(server.Sessions().size(), 2u);
    const std::string& dotData = server.Sessions()[0].data;
    EXPECT_NE(dotData.find("\r\n\r\n..net found at"), std::string::npos); // stuffed on the wire
    const std::string dotMessage = Unstuffed(dotData);
    EXPECT_EQ(HeaderField(dotMessage, "Subject"), "Subject: .net found - Email Alert");
    EXPECT_EQ(DecodeQuotedPrintable(Body(dotMessage)), MatchRecord(".net"));
    const std::string percentMessage = Unstuffed(server.Sessions()[1].data);
    EXPECT_EQ(HeaderField(percentMessage, "Subject"), "Subject: 100% found - Email Alert");
    // Looks at the body before decoding, so the percent sign must also stand unescaped in the sent
    // text.
    EXPECT_EQ(Body(percentMessage).rfind("100% found at", 0), 0u);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(SenderTest, OutsideTextNeverBreaksALine) {
    ScriptedSmtpServer server;
    UseServer(server.Address());
    // Two bytes outside ASCII force an encoded subject. The line break would, if copied as it is,
    // turn the rest of the word into a header line of its own that names another recipient.
    const std::string word = "caf\xC3\xA9\r\nBcc: someone@example.org";
    ASSERT_TRUE(SendAndWait(doc.AddMatch(MatchRecord(word))));
    ASSERT_EQ(server.Sessions().size(), 1u);
    const SmtpSession& session = server.Sessions()[0];
    EXPECT_TRUE(OnlyCrLfLineEnds(session.wire));
    // The text of the record must not change the commands either: there is still a single RCPT.
    EXPECT_EQ(session.commands, kAllCommands);
    const std::string message = Unstuffed(session.data);
    for (const std::string& line : HeaderLines(message))
        EXPECT_NE(line.rfind("Bcc:", 0), 0u) << line;
    // CR and LF each become one space, hence the two spaces before "Bcc:". The encoded subject can
    // run over several lines, so the folded field is read as a whole and not by HeaderField.
    EXPECT_EQ(DecodeHeaderValue(SubjectHeader(message)),
              "Subject: caf\xC3\xA9  Bcc: someone@example.org found - Email Alert");
    // 76 is the line limit of both quoted-printable and encoded header words, so it is checked
    // over header and body together.
    for (const std::string& line : SplitCrLf(message))
        EXPECT_LE(line.size(), 76u) << line;
}

// An address that could change what a command or header line says is never sent: the alert
// leaves an entry that says which address is wrong, and the worker is let go.
TEST_F(SenderTest, UnusableAddressesAreRefusedBeforeAnyExchange) {
    ScriptedSmtpServer server;
    const std::string addressProblem = SmtpAlertSender::kAddressUnusable;
    struct Case {
        std::string from;
        std::string to;
        std::string detail;
    };
    // The NUL row gives its length, 15, because a plain literal would end at "me". The last row
    // has 250 + 6 = 256 characters, just over the limit of 254. When both addresses are wrong, one
    // entry names both.
    const std::vector<Case> cases{
        {"a@b.org> SIZE=1 BODY=8BITMIME", kTo, "the FROM address holds a \"<\" or \">\""},
        {"Alerts <alert@example.org>", kTo, "the FROM address holds a \"<\" or \">\""},
        {kFrom, "me@example.net\r\nRSET", "the TO address holds a control character"},
        {kFrom, std::string("me\0@example.net", 15), "the TO address holds a control character"},
        {kFrom, "me@example.net x", "the TO address holds a space"},
        {"", "", "the FROM address is empty, the TO address is empty"},
        {kFrom, std::string(250, 'a') + "@b.org", "the TO address is longer than 254 characters"},
    };
    for (const Case& c : cases) {
        doc.ClearErrors();
        // The server is real and listening, so if no session appears, the address is the reason.
        g_emailSettings = StringList{server.Address(), c.from, c.to, "email on"};
        ASSERT_TRUE(SendAndWait(AddMatch("Tarvolk"))) << c.detail;
        EXPECT_EQ(Errors(), std::vector<std::string>{addressProblem + " (" + c.detail + ")"});
        EXPECT_TRUE(AlertDoneWasSet()) << c.detail;
    }
    // A connection begun by mistake would show up only once events have run, so some time passes
    // before the sessions are counted.
    RunEventsFor(20ms);
    EXPECT_TRUE(server.Sessions().empty());
}

// Every alert that ends without reaching a server releases the worker at once, and its entry
// says what was wrong with the server entry.
TEST_F(SenderTest, UnreachableServerIsRecorded) {
    const std::string badEntry = "the SMTP server entry is not a host name or host:port";
    // The names end in .invalid, which is reserved and never resolves. The bad entries are a port
    // above 65535, a colon without a port and a bracket that is not closed; an empty entry has
    // wording of its own.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"smtp.invalid", "the name smtp.invalid was not found"},
        {"smtp.invalid:2525", "the name smtp.invalid was not found"},
        {"127.0.0.1:99999", badEntry},
        {"127.0.0.1:", badEntry},
        {"[::1", badEntry},
        {"", "no SMTP server is set up"},
    };
    for (const auto& [entry, detail] : cases) {
        doc.ClearErrors();
        UseServer(entry);
        QElapsedTimer clock;
        clock.start();
        ASSERT_TRUE(SendAndWait(AddMatch("Tarvolk"))) << entry;
        // Below the reply time-out of 2 s, so these alerts cannot have ended by running into it.
        EXPECT_LT(clock.elapsed(), 1000);
        EXPECT_EQ(Errors(),
                  std::vector<std::string>{std::string(SmtpAlertSender::kHostUnreachable) + " (" +
                                           detail + ")"})
            << entry;
        EXPECT_TRUE(AlertDoneWasSet()) << entry;
    }
}

TEST_F(SenderTest, RefusedConnectionIsRecordedAndReleasesTheWorker) {
    quint16 port;
    {
        // Port 0 lets the system pick a free port. The probe closes at the end of the block, which
        // leaves a port number that nothing listens on, so the connection is refused.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        port = probe.serverPort();
    }
    UseServer("127.0.0.1:" + std::to_string(port));
    ASSERT_TRUE(SendAndWait(AddMatch("Tarvolk")));
    EXPECT_EQ(Errors(), std::vector<std::string>{std::string(SmtpAlertSender::kHostUnreachable) +
                                                 " (the connection to 127.0.0.1 port " +
                                                 std::to_string(port) + " was refused)"});
    EXPECT_TRUE(AlertDoneWasSet());
}

// With the reply time-out as it ships, a server that never says a word ends the alert after
// three waits (greeting, HELO, QUIT). The waits are scaled down here; the entry names the real
// bound.
TEST_F(SenderTest, SilentServerEndsAfterTheDefaultBound) {
    SmtpScript script;
    script.silent = true;
    ScriptedSmtpServer server(script);
    UseServer(server.Address());
    // A sender of its own, because SetUp has already shortened the time-out of the fixture's. It
    // has no callback, and the entry must still reach the document.
    SmtpAlertSender shipped{doc, monitorSignals, {}};
    shipped.SetTimeScale(1.0 / 60); // 30 s become 0.5 s
    QElapsedTimer clock;
    clock.start();
    shipped.OnSendAlert(AlertRequest::FromSettings(doc, AddMatch("Tarvolk")));
    ASSERT_TRUE(WaitUntil([&] { return !shipped.IsBusy(); }, 5s));
    // Three waits of 0.5 s make 1.5 s; the bound is a little lower to allow for timers that fire
    // early. Fewer waits would end well before it.
    EXPECT_GE(clock.elapsed(), 1400);
    EXPECT_EQ(Errors(), std::vector<std::string>{
                            Entry(SmtpAlertSender::kNoAnswer, "no greeting within 30 seconds")});
    EXPECT_TRUE(AlertDoneWasSet());
}

TEST_F(SenderTest, HostNameIsLookedUpInTheBackground) {
    ScriptedSmtpServer server;
    UseServer("localhost:" + std::to_string(server.Port()));
    // Send and not SendAndWait, so that the busy state can be seen before events run again.
    Send(AddMatch("Tarvolk"));
    EXPECT_TRUE(sender.IsBusy()); // returned before the name was looked up
    ASSERT_TRUE(WaitUntil([this] { return !sender.IsBusy(); }));
    ASSERT_EQ(server.Sessions().size(), 1u);
    EXPECT_TRUE(server.Sessions()[0].dataDone);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(SenderTest, BracketedIpv6LiteralWithPort) {
    ScriptedSmtpServer server({}, QHostAddress(QHostAddress::LocalHostIPv6));
    // A machine without IPv6 cannot run this test, which is not a failure of the sender.
    if (!server.IsListening())
        GTEST_SKIP() << "no IPv6 loopback here";
    UseServer(server.Address());
    // Makes sure that the bracketed form is what gets tested. The brackets separate the colons of
    // the address from the one before the port.
    ASSERT_EQ(server.Address().front(), '[');
    ASSERT_TRUE(SendAndWait(AddMatch("Tarvolk")));
    ASSERT_EQ(server.Sessions().size(), 1u);
    EXPECT_TRUE(server.Sessions()[0].dataDone);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(SenderTest, FewerThanThreeSettingsSendNothing) {
    ScriptedSmtpServer server;
    // The recipient is missing. The server address is valid, so an empty session list shows that
    // the sender stopped before it connected.
    g_emailSettings = StringList{server.Address(), kFrom};
    ASSERT_TRUE(SendAndWait(AddMatch("Tarvolk")));
    RunEventsFor(20ms);
    EXPECT_TRUE(server.Sessions().empty());
    EXPECT_EQ(Errors(), std::vector<std::string>{SmtpAlertSender::kSettingsMissing});
    EXPECT_TRUE(AlertDoneWasSet());
}

TEST_F(SenderTest, AlertDuringAnExchangeRunsAfterIt) {
    SmtpScript script;
    // Keeps the first alert at the greeting long enough for the second to arrive during its
    // exchange.
    script.greetingDelayMs = 150;
    ScriptedSmtpServer server(script);
    UseServer(server.Address());
    const int first = AddMatch("first");
    const int second = AddMatch("second");
    Send(first);
    Send(second);
    EXPECT_TRUE(sender.IsBusy());
    // The count covers waiting alerts only. Of the two sent, the first is under way and one waits.
    EXPECT_EQ(sender.QueuedAlerts(), 1);
    ASSERT_TRUE(WaitUntil([this] { return !sender.IsBusy(); }));
    ASSERT_EQ(server.Sessions().size(), 2u);
    EXPECT_EQ(HeaderField(Unstuffed(server.Sessions()[0].data), "Subject"),
              "Subject: first found - Email Alert");
    EXPECT_EQ(HeaderField(Unstuffed(server.Sessions()[1].data), "Subject"),
              "Subject: second found - Email Alert");
    EXPECT_EQ(server.Sessions()[1].commands, kAllCommands);
    EXPECT_TRUE(Errors().empty());
    // One signal for two alerts: finished marks the point where the queue has run empty, while
    // alertEnded comes for each alert.
    EXPECT_TRUE(WaitUntil([this] { return finishedSignals == 1; }));
}

// What an alert sends is fixed when it is asked for: a new run that clears the records, or new
// settings, while a slow server still greets, change nothing of the alerts already asked for.
TEST_F(SenderTest, AlertSendsTheRecordAndSettingsOfItsRequest) {
    SmtpScript script;
    script.greetingDelayMs = 150;
    ScriptedSmtpServer server(script);
    UseServer(server.Address());
    Send(AddMatch("alpha"));
    Send(AddMatch("beta"));
    // Both alerts are still unsent here. A sender that kept only the index would now find no
    // record, or the wrong one.
    doc.ClearMatches();
    AddMatch("gamma");
    // Only the recipient changes. The comparison with kAllCommands below covers it, because RCPT
    // TO carries the address.
    g_emailSettings = StringList{server.Address(), kFrom, "other@example.net", "email on"};
    ASSERT_TRUE(WaitUntil([this] { return !sender.IsBusy(); }));

    ASSERT_EQ(server.Sessions().size(), 2u);
    EXPECT_EQ(HeaderField(Unstuffed(server.Sessions()[0].data), "Subject"),
              "Subject: alpha found - Email Alert");
    EXPECT_EQ(DecodeQuotedPrintable(Body(Unstuffed(server.Sessions()[1].data))),
              MatchRecord("beta"));
    for (const SmtpSession& session : server.Sessions())
        EXPECT_EQ(session.commands, kAllCommands);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(SenderTest, QueueIsBoundedAndShutdownStopsEverything) {
    SmtpScript script;
    script.silent = true;
    ScriptedSmtpServer server(script);
    UseServer(server.Address());
    std::vector<AlertOutcome> outcomes;
    QObject::connect(&sender, &SmtpAlertSender::alertEnded,
                     [&](quint64, const AlertOutcome& outcome) { outcomes.push_back(outcome); });
    const int index = AddMatch("Tarvolk");
    // The first alert is under way, the next kMaxQueuedAlerts fill the queue, and the last finds
    // it full and leaves the one kTooManyAlerts entry.
    for (std::size_t i = 0; i < SmtpAlertSender::kMaxQueuedAlerts + 2; ++i)
        Send(index);
    EXPECT_EQ(sender.QueuedAlerts(), static_cast<int>(SmtpAlertSender::kMaxQueuedAlerts));
    EXPECT_EQ(Errors(), std::vector<std::string>{SmtpAlertSender::kTooManyAlerts});
    // Waits for the connection, so that Shutdown meets an alert that is talking to a server and
    // not merely one about to start.
    ASSERT_TRUE(WaitUntil([&] { return server.Sessions().size() == 1; }));
    (void)AlertDoneWasSet();

    // Each alert dropped, the one under way and those waiting, leaves its line.
    const int changesBefore = errorsChanged;
    // Ends everything within the call. The checks right after it run no events, so the idle state,
    // the released worker and the entries must all be there when it returns.
    sender.Shutdown();
    EXPECT_FALSE(sender.IsBusy());
    EXPECT_TRUE(AlertDoneWasSet());
    EXPECT_EQ(errorsChanged - changesBefore,
              static_cast<int>(SmtpAlertSender::kMaxQueuedAlerts) + 1);
    const std::string dropped = std::string(SmtpAlertSender::kDroppedAtExit) + " (Tarvolk found)";
    EXPECT_EQ(Errors().back(), dropped);
    doc.ClearErrors();
    Send(index); // refused, but the worker is let go
    EXPECT_TRUE(AlertDoneWasSet());
    EXPECT_EQ(Errors(), std::vector<std::string>{dropped});
    // Gives a dropped alert the chance to connect after all; the session count must stay at one.
    RunEventsFor(50ms);
    EXPECT_EQ(server.Sessions().size(), 1u);
    EXPECT_FALSE(sender.IsBusy());
    // Every alert handed over ended once, none of them refused by a server.
    EXPECT_EQ(outcomes.size(), SmtpAlertSender::kMaxQueuedAlerts + 3);
    // The loop handed over kMaxQueuedAlerts + 2 alerts and the late Send one more, which makes the
    // + 3 above. Too many, dropped and refused after closing all count as temporary, since no
    // server has judged the message.
    for (const AlertOutcome& outcome : outcomes)
        EXPECT_EQ(outcome.kind, AlertOutcome::Kind::TemporaryFailure) << outcome.entry;
}

// The extended exchange names EHLO when the server fails there: a silent server, an endless
// line and a refusal each say the step, and none of them blames the addresses.
TEST_F(SenderTest, FailuresAtEhloNameTheStep) {
    struct Case {
        const char* name;
        std::vector<std::string> ehloReply;
        std::string error;
        AlertOutcome::Kind kind;
    };
    // An empty reply list makes the server stay silent at EHLO. The endless line has no line end
    // and goes past kMaxReplyLineBytes, so the sender must give up on its length and not collect
    // bytes without bound.
    const std::vector<Case> cases{
        {"silent",
         {},
         Entry(SmtpAlertSender::kNoAnswer, "no reply to EHLO within 200 ms"),
         kTemporary},
        {"endless line",
         {"250-" + std::string(SmtpAlertSender::kMaxReplyLineBytes + 10, 'x')},
         Entry(SmtpAlertSender::kNoAnswer, "a line of EHLO's reply passed " +
                                               std::to_string(SmtpAlertSender::kMaxReplyLineBytes) +
                                               " bytes"),
         kTemporary},
        {"refused",
         {"554 5.7.1 not here\r\n"},
         Entry(SmtpAlertSender::kGreetingRefused, "reply to EHLO: 554 5.7.1 not here"),
         kPermanent},
    };
    // The first row's text contains "200 ms", so this value and that text change together.
    sender.SetReplyTimeout(200ms);
    std::vector<AlertOutcome> outcomes;
    QObject::connect(&sender, &SmtpAlertSender::alertEnded,
                     [&](quint64, const AlertOutcome& outcome) { outcomes.push_back(outcome); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        doc.ClearErrors();
        outcomes.clear();
        SmtpScript script;
        script.replies["EHLO"] = c.ehloReply;
        ScriptedSmtpServer server(script);
        UseServer(server.Address());
        SmtpSettings smtp;
        smtp.user = "watcher"; // a login asks for EHLO
        // The login needs a password from somewhere. The sender takes over the source, so each
        // round hands it a new one.
        sender.SetPasswordSource(std::make_unique<FixedPasswordSource>("pass word"));
        sender.OnSendAlert(AlertRequest::FromSettings(doc, AddMatch("Tarvolk"), smtp));
        ASSERT_TRUE(WaitUntil([this] { return !sender.IsBusy(); }, 5s));
        EXPECT_EQ(Errors(), std::vector<std::string>{c.error});
        ASSERT_EQ(outcomes.size(), 1u);
        EXPECT_EQ(outcomes[0].kind, c.kind);
        ASSERT_FALSE(server.Sessions().empty());
        // Checks that the step really was EHLO. at() throws if no command arrived, which fails the
        // test instead of reading past the end.
        EXPECT_EQ(server.Sessions()[0].commands.at(0), "EHLO example.org\r\n");
    }
}

// Without a port in the server entry, each security has its own: 25, 587 for STARTTLS, 465 for
// TLS on connect, or the port that smtp.port names.
TEST_F(SenderTest, DefaultPortFollowsTheSecurity) {
    // Keeps the notes and ignores the traffic, as the note about the connection is where the
    // chosen port can be seen.
    struct Notes : SmtpTranscript {
        void OnSmtpSent(const std::string&) override {}
        void OnSmtpReceived(const std::string&) override {}
        void OnSmtpNote(const std::string& text) override { notes.push_back(text); }
        std::vector<std::string> notes;
    } transcript;
    sender.SetTranscript(&transcript);
    sender.SetReplyTimeout(300ms);
    struct Case {
        SmtpSecurity security;
        int port;
        std::string note;
    };
    const std::vector<Case> cases{
        {SmtpSecurity::None, 0, "Connecting to 127.0.0.1 port 25 (none)"},
        {SmtpSecurity::StartTls, 0, "Connecting to 127.0.0.1 port 587 (starttls)"},
        {SmtpSecurity::Tls, 0, "Connecting to 127.0.0.1 port 465 (tls)"},
        {SmtpSecurity::Tls, 2465, "Connecting to 127.0.0.1 port 2465 (tls)"},
    };
    UseServer("127.0.0.1");
    for (const Case& c : cases) {
        transcript.notes.clear();
        SmtpSettings smtp;
        smtp.security = c.security;
        // 0 stands for no port of its own and leaves the choice to the security. With 2465 that
        // number wins over the 465 of TLS.
        smtp.port = c.port;
        sender.OnSendAlert(AlertRequest::FromSettings(doc, AddMatch("Tarvolk"), smtp));
        ASSERT_TRUE(WaitUntil([this] { return !sender.IsBusy(); }, 5s));
        ASSERT_FALSE(transcript.notes.empty());
        // Only the first note is compared. Whether anything listens on these ports depends on the
        // machine, so how the alert ends is left open.
        EXPECT_EQ(transcript.notes.front(), c.note);
    }
    // The transcript is a local object and the sender belongs to the fixture, so the pointer has
    // to go before the transcript does.
    sender.SetTranscript(nullptr);
}

// Closing while an alert talks to the server: that alert and the one behind it each leave the
// entry that says the program closed before it went out, the one under way first.
TEST_F(SenderTest, ClosingDuringTheExchangeNamesEachAlert) {
    SmtpScript script;
    script.replies["MAIL"] = {}; // the first alert waits at MAIL FROM
    ScriptedSmtpServer server(script);
    UseServer(server.Address());
    Send(AddMatch("alpha"));
    Send(AddMatch("beta"));
    // Two commands, HELO and MAIL, mean that alpha now waits for the reply that never comes, while
    // beta is still in the queue.
    ASSERT_TRUE(WaitUntil(
        [&] { return !server.Sessions().empty() && server.Sessions()[0].commands.size() == 2; }));
    sender.Shutdown();
    const std::string closed = SmtpAlertSender::kDroppedAtExit;
    // The text in brackets comes from each alert's own record, so the two lines can be told apart
    // and their order checked.
    EXPECT_EQ(Errors(),
              (std::vector<std::string>{closed + " (alpha found)", closed + " (beta found)"}));
    EXPECT_TRUE(AlertDoneWasSet());
    EXPECT_FALSE(sender.IsBusy());
}

} // namespace
