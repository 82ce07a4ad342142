// An HTTP server on 127.0.0.1 that runs in the test's event loop: answers the requests in turn
// with the given statuses (the last one repeats) and records what came in.
#ifndef KESTRUM_HTTP_TEST_SERVER_H
#define KESTRUM_HTTP_TEST_SERVER_H

#include <QHostAddress>
#include <QList>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>

// Answers HTTP requests from inside the test's own event loop, so nothing is served while the test
// blocks without processing events. Each accepted connection gets a socket and a byte buffer; once
// a whole request has arrived it is parsed, added to the public list and answered, and the
// connection is closed. The position in that list also selects the status, so the sequence runs
// across all connections. A test that wants TLS has to supply the certificate and key before the
// client connects.
struct ReceivedRequest {
    QByteArray method;
    QByteArray target;
    QList<QPair<QByteArray, QByteArray>> headers;  // names lower-cased
    QByteArray body;
    // Expects a lower-case name, because the stored names are lower-cased: "Content-Type" finds
    // nothing, "content-type" does. The first of repeated headers wins, and a missing header looks
    // the same as an empty one.
    QByteArray header(const QByteArray& name) const {
        for (const auto& h : headers)
            if (h.first == name) return h.second;
        return QByteArray();
    }
};

class HttpTestServer : public QTcpServer {
public:
    // Port 0 lets the system choose a free port, which the test then reads from serverPort(). The
    // list needs at least one status, since the answer code calls last() on it.
    explicit HttpTestServer(QList<int> statuses) : m_statuses(std::move(statuses)) {
        listen(QHostAddress::LocalHost, 0);
    }
    // Serves TLS with this certificate and key.
    void useTls(const QSslCertificate& certificate, const QSslKey& key) {
        m_certificate = certificate;
        m_key = key;
    }
    QList<ReceivedRequest> requests;

protected:
    void incomingConnection(qintptr descriptor) override {
        QTcpSocket* socket;
        // A null certificate, the state without useTls(), selects plain HTTP.
        if (!m_certificate.isNull()) {
            auto* ssl = new QSslSocket(this);
            ssl->setSocketDescriptor(descriptor);
            ssl->setLocalCertificate(m_certificate);
            ssl->setPrivateKey(m_key);
            // Descriptor, certificate and key have to be in place before the handshake starts.
            ssl->startServerEncryption();
            socket = ssl;
        } else {
            socket = new QTcpSocket(this);
            socket->setSocketDescriptor(descriptor);
        }
        // Lives on the heap because it collects data over several readyRead signals, after this
        // function has returned.
        auto* buffer = new QByteArray;
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
            *buffer += socket->readAll();
            const int end = buffer->indexOf("\r\n\r\n");
            if (end < 0) return;
            ReceivedRequest request;
            // Splitting at the line feed leaves a carriage return on each line; the trimmed()
            // calls below remove it.
            const QList<QByteArray> lines = buffer->left(end).split('\n');
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            request.method = first.value(0);
            request.target = first.value(1);
            int length = 0;
            for (int i = 1; i < lines.size(); ++i) {
                // Only the first colon separates, so "Host: a:80" gives the value "a:80".
                const int colon = lines[i].indexOf(':');
                const QByteArray name = lines[i].left(colon).trimmed().toLower();
                const QByteArray value = lines[i].mid(colon + 1).trimmed();
                request.headers.append({name, value});
                if (name == "content-length") length = value.toInt();
            }
            // The 4 is the blank line after the headers. With end = 100 and a length of 20 the
            // request is complete at 124 bytes; until then the function returns and parses the
            // head again on the next signal. Without Content-Length the body counts as empty.
            if (buffer->size() < end + 4 + length) return;
            request.body = buffer->mid(end + 4, length);
            buffer->clear();
            requests.append(request);
            // The request is already in the list, so its index is size - 1. Statuses {500, 200}
            // answer 500 first and 200 from then on.
            const int status = m_statuses.value(requests.size() - 1, m_statuses.last());
            QByteArray answer = "HTTP/1.1 " + QByteArray::number(status) + " Status\r\n";
            if (status / 100 == 3) answer += "Location: /elsewhere\r\n";
            answer += "Content-Length: 0\r\nConnection: close\r\n\r\n";
            socket->write(answer);
            // Pending bytes are still sent before the socket closes. The buffer must not be used
            // after this call, as the disconnected handler frees it.
            socket->disconnectFromHost();
        });
        connect(socket, &QTcpSocket::disconnected, socket, [socket, buffer] {
            delete buffer;
            // Deletion is deferred because the socket is still emitting the signal that runs this
            // code.
            socket->deleteLater();
        });
    }

private:
    QList<int> m_statuses;
    QSslCertificate m_certificate;
    QSslKey m_key;
};

#endif
