// SPDX-License-Identifier: Apache-2.0
#pragma once
// A scripted SMTP server for the tests: listens on 127.0.0.1 at a free port, answers each
// command from its script (replies may come in several packets, late, or never) and records
// every session: the command lines, the DATA lines as they came over the wire, and all bytes.

#include <QObject>
#include <QTcpServer>

#include <map>
#include <memory>
#include <string>
#include <vector>

class QTcpSocket;

struct SmtpScript {
    // Each reply is a list of packets, sent one after the other with pauseMs between them.
    std::vector<std::string> greeting{"220 test.invalid ready\r\n"};
    // Keyed by the command word (HELO, MAIL, RCPT, DATA, QUIT) and "." for the end of DATA.
    std::map<std::string, std::vector<std::string>> replies{
        {"HELO", {"250 hello\r\n"}},        {"MAIL", {"250 sender ok\r\n"}},
        {"RCPT", {"250 recipient ok\r\n"}}, {"DATA", {"354 end with <CRLF>.<CRLF>\r\n"}},
        {".", {"250 queued\r\n"}},          {"QUIT", {"221 bye\r\n"}}};
    std::string closeOn; // close the connection, unanswered, when this command word arrives
    bool silent = false; // never send anything
    int greetingDelayMs = 0;
    int pauseMs = 30;
};

struct SmtpSession {
    std::vector<std::string> commands; // lines outside DATA, each with its line end
    std::string data;                  // the DATA lines as sent (dot-stuffed), up to ".\r\n"
    std::string wire;                  // every byte the client sent
    bool dataDone = false;
};

class ScriptedSmtpServer : public QObject {
public:
    explicit ScriptedSmtpServer(SmtpScript script = {}, const QHostAddress& address =
                                                            QHostAddress(QHostAddress::LocalHost));
    ~ScriptedSmtpServer() override;

    bool IsListening() const { return m_server.isListening(); }
    quint16 Port() const { return m_server.serverPort(); }
    std::string Address() const; // "127.0.0.1:<port>" or "[::1]:<port>"
    const std::vector<SmtpSession>& Sessions() const { return m_sessions; }
    SmtpScript& Script() { return m_script; }

private:
    struct Connection;
    void OnNewConnection();
    void OnReadable(Connection& connection);
    void HandleLine(Connection& connection, const std::string& line);
    void SendPackets(Connection& connection, std::vector<std::string> packets, int delayMs,
                     bool bCloseAfter);

    SmtpScript m_script;
    QTcpServer m_server;
    std::vector<SmtpSession> m_sessions;
    std::vector<std::unique_ptr<Connection>> m_connections;
};
