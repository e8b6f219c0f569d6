#include "app/SingleInstance.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QThread>
#include <QFile>

namespace tovik::app {
namespace {

// Test-only: the instance name, so that test runs do not meet each other or a running program.
constexpr char kInstanceNameVariable[] = "TOVIK_INSTANCE_NAME";

// One request a line: "open PATH" (PATH percent-encoded, so that any byte of a file name passes),
// then "activate".
constexpr QByteArrayView kActivateRequest = "activate\n";
constexpr QByteArrayView kOpenRequest = "open ";
// The first copy may be between taking the lock and listening: a later copy tries a little while.
constexpr int kConnectAttempts = 20;
constexpr int kConnectWaitMs = 100;
constexpr int kWriteWaitMs = 1000;

QString RuntimeDirectory()
{
    QString directory = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (directory.isEmpty())
        directory = QDir::tempPath();
    return directory;
}

}  // namespace

SingleInstance::SingleInstance(QString name, QObject* parent) : QObject(parent), m_name(std::move(name)) {}

SingleInstance::~SingleInstance()
{
    Release();
}

QString SingleInstance::NameFromEnvironment(const QString& name)
{
    const QString fromTest = qEnvironmentVariable(kInstanceNameVariable);
    return fromTest.isEmpty() ? name : fromTest;
}

QString SingleInstance::LockPath() const
{
    return RuntimeDirectory() + QLatin1Char('/') + m_name + QStringLiteral(".lock");
}

QString SingleInstance::SocketPath() const
{
    return RuntimeDirectory() + QLatin1Char('/') + m_name;
}

SingleInstance::Claim SingleInstance::ClaimInstance(const QStringList& filesToOpen)
{
    auto lock = std::make_unique<QLockFile>(LockPath());
    // Only a lock whose owner has gone is stale, however old it is.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0)) {
        if (lock->error() != QLockFile::LockFailedError)
            return Claim::Failed;
        return TellFirstCopy(filesToOpen) ? Claim::Another : Claim::Failed;
    }
    m_lock = std::move(lock);
    // A socket left by a copy that was killed would refuse the listen.
    QLocalServer::removeServer(SocketPath());
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(SocketPath())) {
        Release();
        return Claim::Failed;
    }
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::OnNewConnection);
    return Claim::First;
}

void SingleInstance::Release()
{
    if (m_server) {
        m_server->close();
        delete m_server;
        m_server = nullptr;
    }
    if (m_lock) {
        m_lock->unlock();
        m_lock.reset();
    }
}

bool SingleInstance::IsListening() const
{
    return m_server && m_server->isListening();
}

bool SingleInstance::TellFirstCopy(const QStringList& filesToOpen) const
{
    QByteArray requests;
    for (const QString& path : filesToOpen)
        requests += kOpenRequest.toByteArray() + QFile::encodeName(path).toPercentEncoding("/") + '\n';
    requests += kActivateRequest.toByteArray();
    for (int attempt = 0; attempt < kConnectAttempts; ++attempt) {
        QLocalSocket socket;
        socket.connectToServer(SocketPath());
        if (socket.waitForConnected(kConnectWaitMs)) {
            socket.write(requests);
            const bool written = socket.waitForBytesWritten(kWriteWaitMs);
            socket.disconnectFromServer();
            return written;
        }
        QThread::msleep(kConnectWaitMs);
    }
    return false;
}

void SingleInstance::OnNewConnection()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            // All lines are read before any signal: a receiver may run an event loop, in which the
            // socket can go.
            QList<QByteArray> lines;
            while (socket->canReadLine())
                lines << socket->readLine();
            for (const QByteArray& line : lines) {
                if (line == kActivateRequest)
                    emit activationRequested();
                else if (line.startsWith(kOpenRequest) && line.endsWith('\n'))
                    emit openRequested(
                        QFile::decodeName(QByteArray::fromPercentEncoding(line.sliced(kOpenRequest.size()).chopped(1))));
            }
        });
    }
}

}  // namespace tovik::app
