// SingleApplication: the program's QApplication that knows whether another process of the same
// program runs for this user. The process that takes the running-instance lock becomes the
// running instance (it owns a shared block and a local server); later processes get an instance
// number and may send it bytes.
#ifndef KESTRUM_SINGLEAPPLICATION_H
#define KESTRUM_SINGLEAPPLICATION_H

#include <QApplication>
#include <QByteArray>
#include <QFlags>
#include <QLocalSocket>

class SingleApplicationPrivate;

class SingleApplication : public QApplication {
    Q_OBJECT
public:
    enum Mode {
        UserScope = 0x01,
        NotifyOnLaterInstance = 0x04,
        IgnoreVersion = 0x08,
        IgnorePath = 0x10,
    };
    Q_DECLARE_FLAGS(Modes, Mode)

    SingleApplication(int& argc, char** argv, bool allowLater = false, Modes mode = UserScope,
                      int timeoutMs = 1000);
    ~SingleApplication() override;

    bool isPrimary() const;
    bool isSecondary() const { return !isPrimary(); }
    quint32 instanceId() const;
    qint64 primaryPid() const;
    QString blockServerName() const;

    // Later instances only: connects (kind 'R') when not yet connected and writes the bytes.
    bool sendMessage(const QByteArray& message, int timeoutMs);

signals:
    void instanceStarted();
    void receivedMessage(uint instanceId, QByteArray message, QLocalSocket* socket);
    // Later instances only: the connection to the running instance has ended.
    void primaryConnectionClosed();

private:
    friend class SingleApplicationPrivate;
    SingleApplicationPrivate* d = nullptr;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(SingleApplication::Modes)

// The wire helpers, shared with tests that play a client.
namespace singleinstance {
constexpr char kNewInstance = 'N';
constexpr char kLaterInstance = 'S';
constexpr char kMessage = 'R';
// The checksum as base-256 digits, most significant first, each digit d written as d + 48
// below 10, else as (d + 87) mod 256.
QByteArray checksumText(quint16 checksum);
// Name, kind, instance number in host order and the checksum text over those 49 bytes.
QByteArray handshake(const QByteArray& blockName, char kind, quint32 instanceId);
// The user as the system's user-name lookup prints it, with its line end.
QByteArray userIdentity();
}  // namespace singleinstance

#endif
