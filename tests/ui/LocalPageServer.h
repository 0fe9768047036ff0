// SPDX-License-Identifier: Apache-2.0
#pragma once
// A web server for tests on 127.0.0.1 and a free port: it answers every request with one page,
// or, stalled, accepts connections and never answers. Runs on the test's thread.

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

class LocalPageServer : public QObject {
public:
    explicit LocalPageServer(QByteArray page = {}, bool stalled = false)
        : m_page(std::move(page)), m_stalled(stalled) {
        connect(&m_server, &QTcpServer::newConnection, this, [this] { Accept(); });
        m_server.listen(QHostAddress::LocalHost, 0);
    }

    bool IsListening() const { return m_server.isListening(); }
    QString Url(const QString& path = QStringLiteral("/")) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path);
    }
    int Connections() const { return m_connections; }
    // The type the page is sent as (by default HTML in UTF-8, said in the header).
    void SetContentType(QByteArray type) { m_contentType = std::move(type); }

private:
    void Accept() {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            ++m_connections;
            m_sockets.append(socket);
            if (m_stalled)
                continue;
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                m_requests[socket] += socket->readAll();
                if (!m_requests[socket].contains("\r\n\r\n"))
                    return;
                socket->write(
                    "HTTP/1.1 200 OK\r\nContent-Type: " + m_contentType +
                    "\r\nCache-Control: no-cache\r\nConnection: close\r\nContent-Length: " +
                    QByteArray::number(m_page.size()) + "\r\n\r\n" + m_page);
                socket->disconnectFromHost();
            });
        }
    }

    QTcpServer m_server;
    QByteArray m_page;
    QByteArray m_contentType = "text/html; charset=utf-8";
    bool m_stalled;
    int m_connections = 0;
    QList<QPointer<QTcpSocket>> m_sockets;
    QHash<QTcpSocket*, QByteArray> m_requests;
};
