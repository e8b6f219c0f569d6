#pragma once
// One copy of the program per user. A lock file in the user's runtime directory decides which copy
// is the first: that one clears a socket left by a copy that was killed and listens on it; any
// later copy connects, hands over the files it was asked to open, asks the first to come to the
// front and exits without a window.

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class QLocalServer;
class QLockFile;

namespace tovik::app {

class SingleInstance : public QObject {
    Q_OBJECT

public:
    enum class Claim {
        First,    // this copy holds the lock and listens
        Another,  // another copy runs and was asked to come to the front
        Failed,   // neither: the lock or the socket could not be had
    };

    // name: the instance name (the main window class name; tests use their own).
    explicit SingleInstance(QString name, QObject* parent = nullptr);
    ~SingleInstance() override;

    // filesToOpen: absolute paths a later copy hands to the first (openRequested there).
    Claim ClaimInstance(const QStringList& filesToOpen = {});
    // Stops listening and lets go of the lock (the exit step); ClaimInstance may be called again.
    void Release();
    bool IsListening() const;

    QString LockPath() const;
    QString SocketPath() const;
    // The name tests give, else name.
    static QString NameFromEnvironment(const QString& name);

signals:
    // A later copy asked this one to come to the front.
    void activationRequested();
    // A later copy was asked to open the file at path (absolute); comes before activationRequested.
    void openRequested(const QString& path);

private:
    bool TellFirstCopy(const QStringList& filesToOpen) const;
    void OnNewConnection();

    QString m_name;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer* m_server = nullptr;
};

}  // namespace tovik::app
