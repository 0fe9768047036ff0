// SPDX-License-Identifier: Apache-2.0
#include "tests/support/ScriptedSmtpServer.h"

#include "core/AsciiCase.h"

#include <QTcpSocket>
#include <QTimer>

#include <algorithm>

// Runs scripted SMTP conversations on Qt's event loop: bytes read from a socket are recorded, cut
// into lines, reduced to a command word, and answered with the packets the script holds for that
// word. Each connection refers to its session by index, because the session vector may move its
// elements as it grows. The connections themselves are held by pointer and stay until the server
// goes, so handlers and timers can keep references to them.
struct ScriptedSmtpServer::Connection {
    QTcpSocket* socket = nullptr; // owned by the server's QTcpServer parent chain
    std::size_t session = 0;
    std::string buffer;
    bool inData = false;
    bool closed = false;
};

ScriptedSmtpServer::ScriptedSmtpServer(SmtpScript script, const QHostAddress& address)
    : m_script(std::move(script)) {
    m_server.listen(address, 0);
    connect(&m_server, &QTcpServer::newConnection, this, &ScriptedSmtpServer::OnNewConnection);
}

ScriptedSmtpServer::~ScriptedSmtpServer() {
    for (auto& connection : m_connections) {
        // Signals are cut first, so that aborting the socket calls none of the handlers.
        connection->socket->disconnect();
        connection->socket->abort();
    }
}

std::string ScriptedSmtpServer::Address() const {
    const QHostAddress address = m_server.serverAddress();
    const std::string host = address.toString().toStdString();
    const bool v6 = address.protocol() == QAbstractSocket::IPv6Protocol;
    return (v6 ? "[" + host + "]" : host) + ":" + std::to_string(Port());
}

void ScriptedSmtpServer::OnNewConnection() {
    // One signal may stand for several waiting clients, so the queue is emptied.
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        auto connection = std::make_unique<Connection>();
        connection->socket = socket;
        connection->session = m_sessions.size();
        m_sessions.emplace_back();
        Connection& c = *connection;
        m_connections.push_back(std::move(connection));
        connect(socket, &QTcpSocket::readyRead, this, [this, &c] { OnReadable(c); });
        connect(socket, &QTcpSocket::disconnected, this, [&c] { c.closed = true; });
        if (!m_script.silent)
            SendPackets(c, m_script.greeting, m_script.greetingDelayMs, false);
    }
}

void ScriptedSmtpServer::OnReadable(Connection& c) {
    const QByteArray bytes = c.socket->readAll();
    std::string text(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    m_sessions[c.session].wire += text;
    c.buffer += text;
    std::size_t lf;
    // An unfinished line stays in the buffer for the next read: "HELO a\r\nMAI" yields one line
    // and leaves "MAI".
    while (!c.closed && (lf = c.buffer.find('\n')) != std::string::npos) {
        const std::string line = c.buffer.substr(0, lf + 1);
        c.buffer.erase(0, lf + 1);
        HandleLine(c, line);
    }
}

void ScriptedSmtpServer::HandleLine(Connection& c, const std::string& line) {
    SmtpSession& session = m_sessions[c.session];
    std::string word;
    if (c.inData) {
        session.data += line;
        // Only this exact line ends the message; a stuffed "..\r\n" or a bare ".\n" is still data.
        // The closing line is recorded too.
        if (line != ".\r\n")
            return;
        c.inData = false;
        session.dataDone = true;
        word = ".";
    } else {
        session.commands.push_back(line);
        for (const char ch : line) {
            if (ch == ' ' || ch == '\r' || ch == '\n')
                break;
            word += AsciiCase::Upper(ch);
        }
    }
    // Tested before the silent flag, so even a silent server can hang up.
    if (word == m_script.closeOn) {
        c.closed = true;
        c.socket->disconnectFromHost();
        return;
    }
    if (m_script.silent)
        return;
    const auto found = m_script.replies.find(word);
    std::vector<std::string> reply =
        found != m_script.replies.end() ? found->second : std::vector<std::string>{"500 what?\r\n"};
    // A script that refuses DATA leaves the connection in command mode, and the next line is read
    // as a command.
    if (word == "DATA" && !reply.empty() && reply.front().starts_with("354"))
        c.inData = true;
    SendPackets(c, std::move(reply), 0, word == "QUIT");
}

void ScriptedSmtpServer::SendPackets(Connection& c, std::vector<std::string> packets, int delayMs,
                                     bool bCloseAfter) {
    if (c.closed)
        return;
    // Reached once the last packet is out. The delay is not applied here, so the close follows
    // that packet directly.
    if (packets.empty()) {
        if (bCloseAfter) {
            c.closed = true;
            c.socket->disconnectFromHost();
        }
        return;
    }
    // The lambda carries its own packet list and shortens it by one per call. With two packets and
    // a pause of 30, the first leaves at once and the second 30 ms later.
    auto send = [this, &c, packets, bCloseAfter]() mutable {
        // The client may have gone while the timer ran.
        if (c.closed)
            return;
        const std::string first = packets.front();
        packets.erase(packets.begin());
        c.socket->write(first.data(), static_cast<qint64>(first.size()));
        c.socket->flush();
        SendPackets(c, std::move(packets), m_script.pauseMs, bCloseAfter);
    };
    if (delayMs <= 0)
        send();
    else
        QTimer::singleShot(delayMs, this, send);
}
