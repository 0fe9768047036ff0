// SPDX-License-Identifier: Apache-2.0
#pragma once
// A scripted SMTP server for the tests of STARTTLS, TLS on connect and AUTH: listens on
// 127.0.0.1 at a free port, speaks EHLO with the extensions its options name, turns the
// connection into TLS with the certificate it is given, checks AUTH PLAIN and AUTH LOGIN against
// one user and password, and records every command with whether it came over TLS, and every
// byte that came in the clear. Options for the faults: STARTTLS not offered or refused, bytes
// injected after the STARTTLS reply, an EHLO over TLS that offers STARTTLS again.

#include <QSslCertificate>
#include <QSslKey>
#include <QTcpServer>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class QSslSocket;

struct SecureSmtpOptions {
    bool tlsOnConnect = false;
    bool offerStartTls = true;
    std::string startTlsReply = "220 2.0.0 Ready to start TLS\r\n";
    std::string injectAfterStartTls; // sent in the same packet as the STARTTLS reply
    bool ehloOverTlsOffersStartTls = false;
    std::string authMethods = "PLAIN LOGIN"; // empty: no AUTH line
    bool authOnlyOverTls = true;
    std::string user = "watcher";
    std::string password = "s3cret pass";
    bool requireAuth = true; // MAIL before a login is answered 530
    // A refused login quotes what it got, as a careless server may: "535 ", this many bytes of
    // padding, then the refused secret (AUTH PLAIN's argument, AUTH LOGIN's password line) or
    // its first `quotedBytes`. Unset: no quote.
    std::optional<std::size_t> quotePadding;
    std::size_t quotedBytes = std::string::npos;
    QSslCertificate certificate;
    QSslKey key;
};

struct SecureSmtpCommand {
    std::string line; // without its line end
    bool overTls = false;
    bool loginData = false; // a line of AUTH LOGIN's exchange: no command word
};

struct SecureSmtpSession {
    std::vector<SecureSmtpCommand> commands;
    std::string clearWire; // every byte that came before TLS
    std::string data;      // the message, as sent
    bool loggedIn = false;
    bool dataDone = false;
    bool handshakeFailed = false;
};

class SecureSmtpServer : public QTcpServer {
public:
    explicit SecureSmtpServer(SecureSmtpOptions options);
    ~SecureSmtpServer() override;

    std::string Address() const { return "127.0.0.1:" + std::to_string(serverPort()); }
    std::string LocalhostAddress() const { return "localhost:" + std::to_string(serverPort()); }
    const std::vector<SecureSmtpSession>& Sessions() const { return m_sessions; }
    // The command words of session i, in order ("EHLO", "STARTTLS", "AUTH", ...).
    std::vector<std::string> Words(std::size_t i) const;

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    struct Connection;
    void OnReadable(Connection& c);
    void HandleLine(Connection& c, const std::string& line);
    void Reply(Connection& c, const std::string& text);
    std::string EhloReply(const Connection& c) const;
    std::string Refusal(const std::string& secret) const;

    SecureSmtpOptions m_options;
    std::vector<SecureSmtpSession> m_sessions;
    std::vector<std::unique_ptr<Connection>> m_connections;
};
