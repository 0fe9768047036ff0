// SPDX-License-Identifier: Apache-2.0
#include "mail/Socket.h"
#include "tests/support/TestLoop.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;

struct Notification {
    int code;
    std::string data;
};

// Keeps each notification in order of arrival. With a socket given, it also asks for the status
// from inside the callback, which shows that the socket has changed its status before it tells the
// owner.
class RecordingOwner : public QSocketOwner {
public:
    explicit RecordingOwner(QSocket* socket = nullptr) : m_socket(socket) {}
    void OnSocketNotify(int nCode, const char* pData) override {
        // A code of zero or more is the number of bytes at pData, such as 11 for "220 hello\r\n";
        // a negative one carries no text, and pData is not read then. Copying by length also keeps
        // zero bytes.
        notifications.push_back({nCode, nCode >= 0 ? std::string(pData, nCode) : std::string()});
        if (nCode == QSocket::QSN_STATUS && m_socket != nullptr)
            statuses.push_back(m_socket->GetStatus());
    }
    int StatusCount() const {
        int n = 0;
        for (const auto& notification : notifications)
            n += notification.code == QSocket::QSN_STATUS ? 1 : 0;
        return n;
    }
    std::vector<Notification> notifications;
    std::vector<int> statuses;

private:
    // Not owned, and null when statuses are of no interest. The tests declare the socket before
    // the owner, so it outlives this pointer.
    QSocket* m_socket;
};

// A plain listening socket on 127.0.0.1 that hands over the accepted connection.
class PeerServer {
public:
    // Port 0 lets the system choose a free port, so tests that run side by side do not collide.
    // Port() gives the real number once listening has begun.
    PeerServer() { m_server.listen(QHostAddress::LocalHost, 0); }
    quint16 Port() const { return m_server.serverPort(); }
    // Returns null if no connection came in before the wait ended. The returned socket is a child
    // of m_server and is deleted with it, so callers neither delete it nor use it after the
    // PeerServer is gone.
    QTcpSocket* Accept() {
        WaitUntil([this] { return m_server.hasPendingConnections(); });
        return m_server.nextPendingConnection();
    }

private:
    QTcpServer m_server;
};

struct LineCase {
    const char* name;
    std::vector<std::string> blocks;
    std::vector<std::string> lines;
    // What has arrived since the last line feed and still waits for its end.
    std::string partial;
};

void PrintTo(const LineCase& c, std::ostream* os) {
    *os << c.name;
}

class SocketLineReader : public ::testing::TestWithParam<LineCase> {};

TEST_P(SocketLineReader, CutsBlocksIntoLines) {
    const LineCase& c = GetParam();
    QSocket socket;
    // No owner is set, so the blocks are stored as lines; no connection is needed for that.
    for (const std::string& block : c.blocks)
        socket.AddReceivedData(block.data(), static_cast<int>(block.size()));
    EXPECT_EQ(
        std::vector<std::string>(socket.ReceivedLines().begin(), socket.ReceivedLines().end()),
        c.lines);
    EXPECT_EQ(socket.PartialLine(), c.partial);
}

// Only a line feed ends a line, and a CR stays part of the text: from "a\rb\nc" comes the line
// "a\rb\n", while "c" waits and joins the next block to give "cd\r\n". In the last case the length
// of 6 carries the zero byte into the block; reading stops there, so "z\n" is dropped and "y"
// remains as the partial line.
INSTANTIATE_TEST_SUITE_P(
    Blocks, SocketLineReader,
    ::testing::Values(
        LineCase{
            "TwoLinesInOneBlock", {"250 one\r\n251 two\r\n"}, {"250 one\r\n", "251 two\r\n"}, ""},
        LineCase{"LineSplitOverTwoBlocks", {"25", "0 ok\r\n"}, {"250 ok\r\n"}, ""},
        LineCase{"BlockWithoutLineFeed", {"220 still coming"}, {}, "220 still coming"},
        LineCase{
            "CarriageReturnStaysAndBareLfEnds", {"a\rb\nc", "d\r\n"}, {"a\rb\n", "cd\r\n"}, ""},
        LineCase{"TextEndsAtZeroByte", {std::string("x\ny\0z\n", 6)}, {"x\n"}, "y"}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

TEST(Socket, SetOwnerDiscardsWhatWasReceived) {
    QSocket socket;
    const std::string block = "250 one\r\n25";
    socket.AddReceivedData(block.data(), static_cast<int>(block.size()));
    RecordingOwner owner;
    // Both the finished line and the started "25" are thrown away, and the new owner is not told
    // of them: it hears only what arrives from now on.
    EXPECT_TRUE(socket.SetOwner(&owner, 1225));
    EXPECT_TRUE(socket.ReceivedLines().empty());
    EXPECT_TRUE(socket.PartialLine().empty());
    EXPECT_TRUE(owner.notifications.empty());
}

TEST(Socket, ReadLineInOwnerModeOrUnconnectedReturnsEmptyAtOnce) {
    QSocket socket;
    const std::string block = "250 stored\r\n";
    socket.AddReceivedData(block.data(), static_cast<int>(block.size()));
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(socket.ReadLine(), "250 stored\r\n"); // not connected: what is stored, then nothing
    EXPECT_EQ(socket.ReadLine(), "");
    RecordingOwner owner;
    socket.SetOwner(&owner, 1225);
    // The line is stored even with an owner set, but ReadLine does not hand it out in that mode;
    // it returns empty and leaves the line where it is.
    socket.AddReceivedData(block.data(), static_cast<int>(block.size()));
    EXPECT_EQ(socket.ReadLine(), "");
    EXPECT_EQ(socket.ReceivedLines().size(), 1u);
    // One bound over all the ReadLine calls above: none of them may wait for data that cannot
    // come.
    EXPECT_LT(clock.elapsed(), 100);
}

TEST(Socket, EmptySendLineQueuesNothing) {
    QSocket socket;
    socket.SendLine("");
    EXPECT_TRUE(socket.SendQueue().empty());
    socket.SendLine("HELO x\r\n"); // not connected: it waits
    EXPECT_EQ(socket.SendQueue().size(), 1u);
}

TEST(Socket, UnresolvableHostFailsWithoutNotification) {
    // These fail inside Connect itself. The caller learns it from the return value, so the status
    // stays IDLE and the owner is not notified as well.
    for (const char* host : {"smtp.invalid", "mail.example.invalid.", ""}) {
        QSocket socket;
        RecordingOwner owner(&socket);
        socket.SetOwner(&owner, 1225);
        EXPECT_FALSE(socket.Connect(host, 25)) << host;
        EXPECT_EQ(socket.GetStatus(), QSocket::IDLE);
        EXPECT_TRUE(owner.notifications.empty());
    }
    QSocket socket;
    EXPECT_FALSE(socket.Connect("127.0.0.1", 0));
    EXPECT_EQ(socket.GetStatus(), QSocket::IDLE);
}

TEST(Socket, RefusedConnectionFailsWithErrorText) {
    // The probe takes a free port and gives it up at the end of the block, which leaves a number
    // on which nothing is expected to listen.
    quint16 port;
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        port = probe.serverPort();
    }
    QSocket socket;
    RecordingOwner owner(&socket);
    socket.SetOwner(&owner, 1225);
    // True means only that the attempt has begun; the refusal arrives later as a status change.
    ASSERT_TRUE(socket.Connect("127.0.0.1", port));
    EXPECT_EQ(socket.GetStatus(), QSocket::CONNECTING);
    ASSERT_TRUE(WaitUntil([&] { return socket.GetStatus() != QSocket::CONNECTING; }));
    // Events run a little longer so that a second notification for the same failure would still be
    // counted.
    RunEventsFor(20ms);
    EXPECT_EQ(socket.GetStatus(), QSocket::FAILED);
    EXPECT_EQ(owner.StatusCount(), 1);
    // 111 is the Linux error number for a refused connection. Only the beginning is compared, as
    // the rest of the text may vary.
    EXPECT_EQ(socket.GetError().rfind("Error: 111 -- Socket.cpp ", 0), 0u) << socket.GetError();
}

TEST(Socket, OwnerGetsStatusAndDataThenReadLineTakesOver) {
    PeerServer server;
    QSocket socket;
    RecordingOwner owner(&socket);
    socket.SetOwner(&owner, 1225);
    ASSERT_TRUE(socket.Connect("127.0.0.1", server.Port()));
    QTcpSocket* peer = server.Accept();
    ASSERT_NE(peer, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return socket.GetStatus() == QSocket::CONNECTED; }));
    // Reaching CONNECTED is reported, but the step to CONNECTING before it is not.
    EXPECT_EQ(owner.statuses, std::vector<int>{QSocket::CONNECTED});

    peer->write("220 hello\r\n");
    peer->flush();
    // The first notification is the status change, so the data is expected at index 1.
    ASSERT_TRUE(WaitUntil([&] { return owner.notifications.size() >= 2; }));
    EXPECT_EQ(owner.notifications[1].code, 11);
    EXPECT_EQ(owner.notifications[1].data, "220 hello\r\n");
    EXPECT_TRUE(socket.ReceivedLines().empty()); // owner mode: the owner got the bytes

    // Has to come before ReadLine, which returns nothing as long as an owner is set. From here on
    // the owner's count must stand still, even when the connection closes.
    socket.SetOwner(nullptr, 0);
    socket.SetReadTimeout(2s);
    socket.SendLine("HELO example.org\r\n");
    // 18 is the length of the HELO line with its CR LF; waiting for all of it keeps readAll from
    // returning a part.
    ASSERT_TRUE(WaitUntil([&] { return peer->bytesAvailable() >= 18; }));
    EXPECT_EQ(peer->readAll().toStdString(), "HELO example.org\r\n");
    peer->write("250 ok\r\n250 second\r\n");
    peer->flush();
    EXPECT_EQ(socket.ReadLine(), "250 ok\r\n");
    EXPECT_EQ(socket.ReadLine(), "250 second\r\n");

    // The peer sends two more lines and closes: they come out one per call, then nothing.
    peer->write("221 a\r\n221 b\r\n");
    peer->flush();
    peer->disconnectFromHost();
    EXPECT_EQ(socket.ReadLine(), "221 a\r\n");
    EXPECT_EQ(socket.ReadLine(), "221 b\r\n");
    EXPECT_EQ(socket.ReadLine(), "");
    EXPECT_EQ(socket.GetStatus(), QSocket::IDLE);
    EXPECT_EQ(socket.ReadLine(), "");
    EXPECT_EQ(owner.StatusCount(), 1); // nothing reached the detached owner
}

TEST(Socket, ReadLineAfterPeerClosedReturnsStoredLines) {
    PeerServer server;
    QSocket socket;
    ASSERT_TRUE(socket.Connect("127.0.0.1", server.Port()));
    QTcpSocket* peer = server.Accept();
    ASSERT_TRUE(WaitUntil([&] { return socket.GetStatus() == QSocket::CONNECTED; }));
    peer->write("250 one\r\n250 two\r\n250 par");
    peer->flush();
    peer->disconnectFromHost();
    // Waiting for IDLE makes sure the close has been handled before the first ReadLine, so the
    // lines can come only from what was stored. The unfinished "250 par" is never handed out as a
    // line.
    ASSERT_TRUE(WaitUntil([&] { return socket.GetStatus() == QSocket::IDLE; }));
    EXPECT_EQ(socket.ReadLine(), "250 one\r\n");
    EXPECT_EQ(socket.ReadLine(), "250 two\r\n");
    EXPECT_EQ(socket.ReadLine(), "");
    EXPECT_EQ(socket.ReadLine(), "");
}

TEST(Socket, ReadLineWaitIsBounded) {
    PeerServer server;
    QSocket socket;
    ASSERT_TRUE(socket.Connect("127.0.0.1", server.Port()));
    QTcpSocket* peer = server.Accept();
    ASSERT_NE(peer, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return socket.GetStatus() == QSocket::CONNECTED; }));
    socket.SetReadTimeout(150ms);
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(socket.ReadLine(), "");
    // The lower bound leaves 10 ms for timer coarseness, the upper one is wide enough for a busy
    // machine. Running out of time is not an error of the connection, which stays CONNECTED.
    EXPECT_GE(clock.elapsed(), 140);
    EXPECT_LT(clock.elapsed(), 1500);
    EXPECT_EQ(socket.GetStatus(), QSocket::CONNECTED);
}

TEST(Socket, QueuedLinesLeaveInOrderWhenTheConnectionTakesData) {
    PeerServer server;
    QSocket socket;
    socket.SendLine("first line, queued before the connection\r\n");
    ASSERT_TRUE(socket.Connect("127.0.0.1", server.Port()));
    QTcpSocket* peer = server.Accept();
    ASSERT_NE(peer, nullptr);
    std::string expected = "first line, queued before the connection\r\n";
    ASSERT_TRUE(WaitUntil([&] { return socket.GetStatus() == QSocket::CONNECTED; }));
    // Far more than the connection takes at once (the system's buffers included): the rest
    // goes out as the peer reads.
    for (int i = 0; i < 64; ++i) {
        // 64 lines of 256 KiB make a little over 16 MiB. The letter changes from line to line, so
        // swapped or lost lines show up in the comparison.
        std::string line(256 * 1024, static_cast<char>('a' + i % 26));
        line += "\r\n";
        socket.SendLine(line);
        expected += line;
    }
    EXPECT_FALSE(socket.SendQueue().empty());
    std::string received;
    // Reading in the condition is what lets the test go on: each readAll makes room, and the
    // events run by the wait then send more of the queue.
    ASSERT_TRUE(WaitUntil([&] {
        received += peer->readAll().toStdString();
        return received.size() >= expected.size();
    }));
    // A plain comparison, because EXPECT_EQ would print both 16 MiB strings on failure.
    EXPECT_TRUE(received == expected);
    EXPECT_TRUE(socket.SendQueue().empty());
}

TEST(Socket, ReservedInvalidNames) {
    // The whole last label has to be "invalid", in any case and with or without the closing dot.
    // As a first label, or as the tail of "notinvalid", it does not count.
    EXPECT_TRUE(QSocket::IsReservedInvalidName("invalid"));
    EXPECT_TRUE(QSocket::IsReservedInvalidName("Smtp.Example.INVALID"));
    EXPECT_TRUE(QSocket::IsReservedInvalidName("smtp.invalid."));
    EXPECT_FALSE(QSocket::IsReservedInvalidName("invalid.example.org"));
    EXPECT_FALSE(QSocket::IsReservedInvalidName("notinvalid"));
}

} // namespace
