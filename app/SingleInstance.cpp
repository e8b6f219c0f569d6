#include "app/SingleInstance.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QThread>

namespace tovik::app {
namespace {

// Test-only: the instance name, so that test runs do not meet each other or a running program.
constexpr char kInstanceNameVariable[] = "TOVIK_INSTANCE_NAME";

constexpr QByteArrayView kActivateRequest = "activate\n";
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

SingleInstance::Claim SingleInstance::ClaimInstance()
{
    auto lock = std::make_unique<QLockFile>(LockPath());
    // Only a lock whose owner has gone is stale, however old it is.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0)) {
        if (lock->error() != QLockFile::LockFailedError)
            return Claim::Failed;
        return TellFirstCopy() ? Claim::Another : Claim::Failed;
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

bool SingleInstance::TellFirstCopy() const
{
    for (int attempt = 0; attempt < kConnectAttempts; ++attempt) {
        QLocalSocket socket;
        socket.connectToServer(SocketPath());
        if (socket.waitForConnected(kConnectWaitMs)) {
            socket.write(kActivateRequest.data(), kActivateRequest.size());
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
            while (socket->canReadLine())
                if (socket->readLine() == kActivateRequest)
                    emit activationRequested();
        });
    }
}

}  // namespace tovik::app
