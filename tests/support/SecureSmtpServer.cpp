// SPDX-License-Identifier: Apache-2.0
#include "tests/support/SecureSmtpServer.h"

#include <QByteArray>
#include <QSslConfiguration>
#include <QSslSocket>

#include <cctype>

// Plays an SMTP server that can speak TLS from the first byte or after STARTTLS, and can ask for a
// login. Bytes pass from the socket through a line buffer to one handler, which reads each line as
// message data, as a step of a login or as a command, depending on the connection's state. What
// the client did is kept in a session record, found by index since the vector of sessions may move
// as it grows. The options decide what is offered, what is refused and when encryption starts.
struct SecureSmtpServer::Connection {
    std::unique_ptr<QSslSocket> socket;
    std::size_t session = 0;
    std::string buffer;
    bool inData = false;
    // What the next line means during AUTH LOGIN: the user name, then the password. With None it
    // is a command.
    enum class Auth { None, LoginUser, LoginPassword } auth = Auth::None;
    std::string loginUser;
};

SecureSmtpServer::SecureSmtpServer(SecureSmtpOptions options) : m_options(std::move(options)) {
    listen(QHostAddress(QHostAddress::LocalHost), 0);
}

SecureSmtpServer::~SecureSmtpServer() {
    for (auto& c : m_connections) {
        // Cutting the signals first keeps the abort from reaching the handlers, which write to the
        // sessions.
        c->socket->disconnect();
        c->socket->abort();
    }
}

std::vector<std::string> SecureSmtpServer::Words(std::size_t i) const {
    std::vector<std::string> words;
    for (const SecureSmtpCommand& command : m_sessions.at(i).commands) {
        std::string word;
        // A line sent as part of a login yields an empty word, so the result keeps one entry per
        // recorded line and shows no credentials. "mail from:<a>" yields "MAIL".
        for (const char ch : command.loginData ? std::string() : command.line) {
            if (ch == ' ' || ch == ':')
                break;
            word += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        }
        words.push_back(word);
    }
    return words;
}

// Taking over the raw descriptor lets the server build a QSslSocket where QTcpServer would make a
// plain QTcpSocket. Such a connection is not queued as pending; it lives in m_connections.
void SecureSmtpServer::incomingConnection(qintptr descriptor) {
    auto connection = std::make_unique<Connection>();
    connection->socket = std::make_unique<QSslSocket>();
    connection->socket->setSocketDescriptor(descriptor);
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificate(m_options.certificate);
    config.setPrivateKey(m_options.key);
    // Clients are not asked for a certificate.
    config.setPeerVerifyMode(QSslSocket::VerifyNone);
    connection->socket->setSslConfiguration(config);
    connection->session = m_sessions.size();
    m_sessions.emplace_back();
    Connection& c = *connection;
    m_connections.push_back(std::move(connection));
    connect(c.socket.get(), &QSslSocket::readyRead, this, [this, &c] { OnReadable(c); });
    // With TLS from the start, the greeting has to wait for the handshake. After STARTTLS this
    // signal comes too, but the client was greeted before and gets no second greeting.
    connect(c.socket.get(), &QSslSocket::encrypted, this, [this, &c] {
        if (m_options.tlsOnConnect)
            Reply(c, "220 secure.test ESMTP ready\r\n");
    });
    connect(c.socket.get(), qOverload<const QList<QSslError>&>(&QSslSocket::sslErrors), this,
            [](const QList<QSslError>&) {});
    connect(c.socket.get(), &QSslSocket::errorOccurred, this,
            [this, &c](QAbstractSocket::SocketError error) {
                // A client that rejects the certificate may simply hang up, which arrives as an
                // ordinary socket error. It counts as a failed handshake if the server side had
                // begun TLS and encryption was not yet up; errors on a plain connection do not
                // count.
                if (error == QAbstractSocket::SslHandshakeFailedError ||
                    error == QAbstractSocket::SslInternalError)
                    m_sessions[c.session].handshakeFailed = true;
                else if (!c.socket->isEncrypted() && c.socket->mode() == QSslSocket::SslServerMode)
                    m_sessions[c.session].handshakeFailed = true;
            });
    if (m_options.tlsOnConnect)
        c.socket->startServerEncryption();
    else
        Reply(c, "220 secure.test ESMTP ready\r\n");
}

void SecureSmtpServer::OnReadable(Connection& c) {
    const QByteArray bytes = c.socket->readAll();
    std::string text(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    // Holds just what was read before encryption was up, so a test can check what the client sent
    // in the clear.
    if (!c.socket->isEncrypted())
        m_sessions[c.session].clearWire += text;
    c.buffer += text;
    std::size_t lf;
    while ((lf = c.buffer.find('\n')) != std::string::npos) {
        std::string line = c.buffer.substr(0, lf + 1);
        c.buffer.erase(0, lf + 1);
        HandleLine(c, line);
    }
}

std::string SecureSmtpServer::EhloReply(const Connection& c) const {
    const bool tls = c.socket->isEncrypted();
    std::vector<std::string> lines{"secure.test greets you", "SIZE 10240000", "8BITMIME"};
    // The second case repeats the offer inside TLS. It changes only this list: a STARTTLS sent
    // there still gets the 502 reply.
    if ((!tls && m_options.offerStartTls) || (tls && m_options.ehloOverTlsOffersStartTls))
        lines.push_back("STARTTLS");
    if (!m_options.authMethods.empty() && (tls || !m_options.authOnlyOverTls))
        lines.push_back("AUTH " + m_options.authMethods);
    std::string reply;
    // Every line but the last has a hyphen after the code, which tells the client that more
    // follow. If STARTTLS is the last entry, it goes out as "250 STARTTLS".
    for (std::size_t i = 0; i < lines.size(); ++i)
        reply += "250" + std::string(i + 1 < lines.size() ? "-" : " ") + lines[i] + "\r\n";
    return reply;
}

std::string SecureSmtpServer::Refusal(const std::string& secret) const {
    if (!m_options.quotePadding)
        return "535 5.7.8 Authentication credentials invalid\r\n";
    // Echoes the start of the credentials in the base64 form the client sent. Padding 3, 4 quoted
    // bytes and "AGJvYg==" give "535 pppAGJv"; a padding of 0 still quotes.
    return "535 " + std::string(*m_options.quotePadding, 'p') +
           secret.substr(0, m_options.quotedBytes) + "\r\n";
}

void SecureSmtpServer::HandleLine(Connection& c, const std::string& rawLine) {
    SecureSmtpSession& session = m_sessions[c.session];
    // Data comes before all else, so a message line that reads "QUIT" is not obeyed.
    if (c.inData) {
        session.data += rawLine;
        if (rawLine == ".\r\n") {
            c.inData = false;
            session.dataDone = true;
            Reply(c, "250 2.0.0 queued\r\n");
        }
        return;
    }
    std::string line = rawLine;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    // Recorded before the login state moves on below, so the password line is still marked as part
    // of the login.
    session.commands.push_back({line, c.socket->isEncrypted(), c.auth != Connection::Auth::None});
    const auto decode = [](const std::string& text) {
        return QByteArray::fromBase64(QByteArray::fromStdString(text)).toStdString();
    };
    if (c.auth == Connection::Auth::LoginUser) {
        c.loginUser = decode(line);
        c.auth = Connection::Auth::LoginPassword;
        Reply(c, "334 UGFzc3dvcmQ6\r\n");
        return;
    }
    if (c.auth == Connection::Auth::LoginPassword) {
        // Whatever the outcome, the next line is a command again.
        c.auth = Connection::Auth::None;
        // The user name is judged only here, with the password, so a wrong name shows no earlier
        // than a wrong password. A failed attempt also ends an earlier login.
        session.loggedIn = c.loginUser == m_options.user && decode(line) == m_options.password;
        Reply(c, session.loggedIn ? "235 2.7.0 Authentication successful\r\n" : Refusal(line));
        return;
    }
    // Serves for recognising commands only; arguments are cut from the line itself, because base64
    // depends on case.
    std::string upper;
    for (const char ch : line)
        upper += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    if (upper.starts_with("EHLO ")) {
        Reply(c, EhloReply(c));
    } else if (upper == "STARTTLS" && m_options.offerStartTls && !c.socket->isEncrypted()) {
        // Both parts leave in one write and unencrypted, so this has to come before the handshake
        // starts. Any reply other than a 220 leaves the connection plain.
        Reply(c, m_options.startTlsReply + m_options.injectAfterStartTls);
        if (m_options.startTlsReply.starts_with("220"))
            c.socket->startServerEncryption();
    } else if (upper.starts_with("AUTH PLAIN ")) {
        const std::string credentials = decode(line.substr(11));
        // The expected form is NUL, user, NUL, password: "bob" and "pw" make 7 bytes. The NULs are
        // built as strings of length one, since a literal would end at them. A client that fills
        // in the field before the first NUL is refused.
        session.loggedIn = credentials == std::string(1, '\0') + m_options.user +
                                              std::string(1, '\0') + m_options.password;
        Reply(c, session.loggedIn ? "235 2.7.0 Authentication successful\r\n"
                                  : Refusal(line.substr(11)));
    } else if (upper == "AUTH LOGIN") {
        c.auth = Connection::Auth::LoginUser;
        Reply(c, "334 VXNlcm5hbWU6\r\n");
    } else if (upper.starts_with("MAIL FROM:")) {
        // The login is checked at this command alone; RCPT and DATA are accepted without looking
        // at it.
        if (m_options.requireAuth && !session.loggedIn)
            Reply(c, "530 5.7.0 Authentication required\r\n");
        else
            Reply(c, "250 2.1.0 Ok\r\n");
    } else if (upper.starts_with("RCPT TO:")) {
        Reply(c, "250 2.1.5 Ok\r\n");
    } else if (upper == "DATA") {
        c.inData = true;
        Reply(c, "354 End data with <CR><LF>.<CR><LF>\r\n");
    } else if (upper == "QUIT") {
        Reply(c, "221 2.0.0 Bye\r\n");
        // Qt sends what is still waiting to be written before it closes, so the 221 reply is not
        // lost.
        c.socket->disconnectFromHost();
    } else {
        Reply(c, "502 5.5.2 Error: command not recognized\r\n");
    }
}

// The socket's mode decides whether the text goes out plain or encrypted, so callers need not tell
// the two apart.
void SecureSmtpServer::Reply(Connection& c, const std::string& text) {
    c.socket->write(text.data(), static_cast<qint64>(text.size()));
    c.socket->flush();
}
