// SPDX-License-Identifier: Apache-2.0
#pragma once
// Certificates the mail tests make for themselves with the openssl tool, in a temporary folder:
// a certificate authority, a server certificate it signed for localhost and 127.0.0.1, and a
// self-signed one for the same names that nothing trusts. Made once per test program.

#include <QDir>
#include <QFile>
#include <QSslCertificate>
#include <QSslKey>
#include <QStringList>
#include <QTemporaryDir>

#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Makes real certificates by running the openssl tool and loads them into Qt objects that tests
// read. The first call of Get() runs the constructor, which writes two extension files, runs five
// openssl commands in a fixed order and loads what they left in the folder. A failure on the way
// leaves ok false instead of raising an error, so a test has to look at ok before it uses a
// certificate or key.
class TestCertificates {
public:
    // The static local is built once, even when threads race for it, and destroyed at program
    // exit, which removes the folder too.
    static const TestCertificates& Get() {
        static const std::unique_ptr<TestCertificates> instance(new TestCertificates);
        return *instance;
    }

    bool ok = false;
    QString dir;
    QSslCertificate ca;
    QSslCertificate server; // signed by ca
    QSslKey serverKey;
    QSslCertificate selfSigned;
    QSslKey selfSignedKey;
    // Signed from the same request as server, so serverKey belongs to this certificate as well.
    QSslCertificate otherName; // signed by ca, for mail.example.org only

    QString Path(const char* name) const { return dir + "/" + name; }

private:
    TestCertificates() {
        if (!m_dir.isValid())
            return;
        dir = m_dir.path();
        // With -nodes the private keys are written without a passphrase, which LoadKey relies on;
        // it also expects the EC type chosen here.
        const QStringList ec{"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
        QFile ext(Path("ext.cnf"));
        if (!ext.open(QIODevice::WriteOnly))
            return;
        ext.write("subjectAltName=DNS:localhost,IP:127.0.0.1\nbasicConstraints=CA:FALSE\n"
                  "extendedKeyUsage=serverAuth\n");
        // Closing flushes the text to disk before openssl opens the file by its path.
        ext.close();
        QFile otherExt(Path("other.cnf"));
        if (!otherExt.open(QIODevice::WriteOnly))
            return;
        otherExt.write("subjectAltName=DNS:mail.example.org\nextendedKeyUsage=serverAuth\n");
        otherExt.close();
        // Order matters: both signings need ca.crt, ca.key and server.csr from the first two
        // commands. The && chain stops at the first command that fails.
        ok = Run(QStringList{"req", "-x509"} + ec +
                 QStringList{"-keyout", Path("ca.key"), "-out", Path("ca.crt"), "-days", "3650",
                             "-subj", "/CN=Tarvolk Test CA", "-addext",
                             "basicConstraints=critical,CA:TRUE", "-addext",
                             "keyUsage=critical,keyCertSign"}) &&
             Run(QStringList{"req"} + ec +
                 QStringList{"-keyout", Path("server.key"), "-out", Path("server.csr"), "-subj",
                             "/CN=localhost"}) &&
             Run({"x509", "-req", "-in", Path("server.csr"), "-CA", Path("ca.crt"), "-CAkey",
                  Path("ca.key"), "-CAcreateserial", "-out", Path("server.crt"), "-days", "3650",
                  "-extfile", Path("ext.cnf")}) &&
             Run({"x509", "-req", "-in", Path("server.csr"), "-CA", Path("ca.crt"), "-CAkey",
                  Path("ca.key"), "-CAcreateserial", "-out", Path("other.crt"), "-days", "3650",
                  "-extfile", Path("other.cnf")}) &&
             Run(QStringList{"req", "-x509"} + ec +
                 QStringList{"-keyout", Path("self.key"), "-out", Path("self.crt"), "-days", "3650",
                             "-subj", "/CN=localhost", "-addext",
                             "subjectAltName=DNS:localhost,IP:127.0.0.1"});
        if (!ok)
            return;
        ca = Load(Path("ca.crt"));
        server = Load(Path("server.crt"));
        serverKey = LoadKey(Path("server.key"));
        selfSigned = Load(Path("self.crt"));
        selfSignedKey = LoadKey(Path("self.key"));
        otherName = Load(Path("other.crt"));
        // Finished commands are not enough: Load and LoadKey give null objects for files Qt cannot
        // read, and one of those turns ok back to false.
        ok = !ca.isNull() && !server.isNull() && !serverKey.isNull() && !selfSigned.isNull() &&
             !selfSignedKey.isNull() && !otherName.isNull();
    }

    // A plain fork and exec (not QProcess, whose clone ThreadSanitizer cannot follow).
    static bool Run(const QStringList& arguments) {
        std::vector<std::string> texts{"openssl"};
        for (const QString& argument : arguments)
            texts.push_back(argument.toStdString());
        std::vector<char*> argv;
        // Pointers are taken only after texts is complete, since a growing vector moves its
        // strings. It is all prepared before the fork, so the child need not allocate memory.
        for (std::string& text : texts)
            argv.push_back(text.data());
        argv.push_back(nullptr);
        const pid_t pid = ::fork();
        if (pid == 0) {
            const int devnull = ::open("/dev/null", O_WRONLY);
            ::dup2(devnull, STDOUT_FILENO);
            ::dup2(devnull, STDERR_FILENO);
            ::execvp("openssl", argv.data());
            ::_exit(127);
        }
        int status = 0;
        // A failed fork, a child ended by a signal and a non-zero exit code, such as the child's
        // own 127 when openssl cannot be started, all count as failure.
        return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
               WEXITSTATUS(status) == 0;
    }
    static QSslCertificate Load(const QString& path) {
        const auto list = QSslCertificate::fromPath(path);
        return list.isEmpty() ? QSslCertificate() : list.first();
    }
    static QSslKey LoadKey(const QString& path) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QSslKey(file.readAll(), QSsl::Ec);
    }

    QTemporaryDir m_dir;
};
