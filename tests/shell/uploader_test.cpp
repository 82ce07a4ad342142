// Analytics upload against servers of the test on 127.0.0.1.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "AnalyticsUploader.h"
#include "http_test_server.h"

namespace {

// Each test fills a temporary directory with small reports, points an uploader at a local server
// and runs a pass, either with uploadNow() and a wait for the completion signal or with
// uploadNowBlocking(). Consent, address and source directory are set before the pass. The outcome
// is read in three places that have to agree: the signals' counts, the requests the server
// recorded and the files left on disk. A report leaves the directory only after an accepted upload
// or when it is too old; other names stay untouched.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The port is read from the server, which must be listening already. The host is the literal IP
// address, and the certificate of the TLS test is made out to the same one.
QUrl urlOf(const QTcpServer& server, const char* scheme = "http") {
    QUrl url;
    url.setScheme(QString::fromLatin1(scheme));
    url.setHost(QStringLiteral("127.0.0.1"));
    url.setPort(server.serverPort());
    url.setPath(QStringLiteral("/v0.1/metrics/macosx/uid"));
    return url;
}

// Sorted, so that comparisons with a literal list do not depend on the directory's order.
QStringList filesIn(const QString& directory) {
    QStringList names = QDir(directory).entryList(QDir::Files);
    names.sort();
    return names;
}

// The file must be open before its time can be set. A failed ASSERT leaves only this helper, not
// the test that called it.
void setOld(const QString& path, QDateTime when) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(when, QFileDevice::FileModificationTime));
}

}  // namespace

TEST(AnalyticsUpload, NoConsentOrNoAddressMakesNoRequest) {
    HttpTestServer server({200});
    QTemporaryDir dir;
    writeFile(dir.filePath("a.json"), "{}");
    // Each case lacks exactly one condition: the first has a working address without consent, the
    // second has consent and an empty address.
    const struct {
        bool consent;
        QUrl url;
    } cases[] = {{false, urlOf(server)}, {true, QUrl()}};
    for (const auto& c : cases) {
        AnalyticsUploader uploader;
        uploader.setConsent(c.consent);
        uploader.setUploadUrl(c.url);
        uploader.setSourceDirectory(dir.path());
        QSignalSpy complete(&uploader, &AnalyticsUploader::uploadComplete);
        uploader.uploadNow();
        EXPECT_FALSE(uploader.isUploading());
        // With nothing to send, the blocking call reports success and not a timeout.
        EXPECT_TRUE(uploader.uploadNowBlocking(1000));
        // A pass that sends nothing reports no completion, neither at once nor a little later.
        EXPECT_FALSE(complete.wait(50));
        EXPECT_EQ(complete.count(), 0);
    }
    EXPECT_TRUE(server.requests.isEmpty());
    EXPECT_EQ(filesIn(dir.path()), QStringList{"a.json"});
}

TEST(AnalyticsUpload, EachFileIsPutAloneAndDeletedOnlyAfterA2xxReply) {
    // 500 and a redirect are failures; the files stay for the next pass.
    HttpTestServer server({200, 500, 302, 204});
    QTemporaryDir dir;
    writeFile(dir.filePath("a.json"), R"({"n":1})");
    writeFile(dir.filePath("b.json"), R"({"n":2})");
    writeFile(dir.filePath("c.json"), R"({"n":3})");
    writeFile(dir.filePath("d.json.tmp"), "partial");
    writeFile(dir.filePath("notes.txt"), "other");

    AnalyticsUploader uploader;
    uploader.setConsent(true);
    uploader.setUploadUrl(urlOf(server));
    uploader.setSourceDirectory(dir.path());
    QSignalSpy complete(&uploader, &AnalyticsUploader::uploadComplete);
    QSignalSpy each(&uploader, &AnalyticsUploader::fileUploaded);
    ASSERT_TRUE(uploader.uploadNowBlocking(10000));
    ASSERT_EQ(complete.count(), 1);
    // The first argument counts accepted files, the second failed ones: 200 is the one success,
    // 500 and 302 are the two failures.
    EXPECT_EQ(complete[0][0].toInt(), 1);
    EXPECT_EQ(complete[0][1].toInt(), 2);
    // The per-file signal comes for failures as well, so it counts three and not one.
    EXPECT_EQ(each.count(), 3);
    // One request for each .json file: the .tmp and .txt names are not picked up, and a failed
    // file is not tried again within the same pass.
    ASSERT_EQ(server.requests.size(), 3);
    QStringList bodies;
    for (const ReceivedRequest& r : server.requests) {
        EXPECT_EQ(r.method, "PUT");
        EXPECT_EQ(r.target, "/v0.1/metrics/macosx/uid");
        EXPECT_EQ(r.header("content-type"), "application/json");
        bodies << QString::fromUtf8(r.body);
    }
    // The order in which the files are sent is not part of the contract, so the bodies are
    // compared sorted.
    bodies.sort();
    EXPECT_EQ(bodies, (QStringList{R"({"n":1})", R"({"n":2})", R"({"n":3})"}));
    // Two files stay, beside the untouched ones.
    EXPECT_EQ(filesIn(dir.path()).size(), 4);
    EXPECT_TRUE(QFile::exists(dir.filePath("d.json.tmp")));
    EXPECT_TRUE(QFile::exists(dir.filePath("notes.txt")));

    // The next pass: both accepted (the last status repeats).
    ASSERT_TRUE(uploader.uploadNowBlocking(10000));
    // The counts are per pass: 2 here, where a running total would give 3.
    EXPECT_EQ(complete.last()[0].toInt(), 2);
    EXPECT_EQ(filesIn(dir.path()), (QStringList{"d.json.tmp", "notes.txt"}));
}

TEST(AnalyticsUpload, RefusedConnectionKeepsFilesAndAPassIsNotStartedTwice) {
    quint16 closedPort;
    {
        QTcpServer probe;
        // Port 0 lets the system pick a free port; the probe closes it at the end of the block, so
        // the upload meets a refused connection.
        probe.listen(QHostAddress::LocalHost, 0);
        closedPort = probe.serverPort();
    }
    QTemporaryDir dir;
    writeFile(dir.filePath("a.json"), "{}");
    AnalyticsUploader uploader;
    uploader.setConsent(true);
    QUrl url(QStringLiteral("http://127.0.0.1/v0.1/metrics/macosx/uid"));
    url.setPort(closedPort);
    uploader.setUploadUrl(url);
    uploader.setSourceDirectory(dir.path());
    QSignalSpy complete(&uploader, &AnalyticsUploader::uploadComplete);
    uploader.uploadNow();
    // An ASSERT, since the second call below proves nothing unless the first pass is still
    // running.
    ASSERT_TRUE(uploader.isUploading());
    uploader.uploadNow();  // skipped: a pass runs
    ASSERT_TRUE(complete.wait(10000));
    // The skipped request adds no second pass: no other completion follows.
    EXPECT_FALSE(complete.wait(50));
    EXPECT_EQ(complete.count(), 1);
    // A refused connection is counted as a failed file, and the pass still completes.
    EXPECT_EQ(complete[0][1].toInt(), 1);
    EXPECT_TRUE(QFile::exists(dir.filePath("a.json")));
}

TEST(AnalyticsUpload, OldReportsArePurgedBeforeTheListing) {
    HttpTestServer server({200});
    QTemporaryDir dir;
    writeFile(dir.filePath("old.json"), "{}");
    writeFile(dir.filePath("recent.json"), "{}");
    writeFile(dir.filePath("old.json.tmp"), "{}");
    const QDateTime now = QDateTime::currentDateTime();
    // The times lie one day on either side of the one-month limit, so neither the length of a
    // month nor the running time of the test can tip a file over.
    setOld(dir.filePath("old.json"), now.addMonths(-1).addDays(-1));
    setOld(dir.filePath("old.json.tmp"), now.addMonths(-1).addDays(-1));
    setOld(dir.filePath("recent.json"), now.addMonths(-1).addDays(1));
    EXPECT_TRUE(AnalyticsUploader::isFileOld(dir.filePath("old.json"), 1));
    EXPECT_FALSE(AnalyticsUploader::isFileOld(dir.filePath("recent.json"), 1));
    // A file that does not exist is reported as not old.
    EXPECT_FALSE(AnalyticsUploader::isFileOld(dir.filePath("missing.json"), 1));

    AnalyticsUploader uploader;
    uploader.setConsent(true);
    uploader.setUploadUrl(urlOf(server));
    uploader.setSourceDirectory(dir.path());
    ASSERT_TRUE(uploader.uploadNowBlocking(10000));
    // Both .json files are gone afterwards, but only one request was made: the old one was purged
    // without being sent. The .tmp file is just as old and stays, so the purge leaves that suffix
    // alone.
    ASSERT_EQ(server.requests.size(), 1);
    EXPECT_EQ(filesIn(dir.path()), QStringList{"old.json.tmp"});
}

TEST(AnalyticsUpload, BlockingPassIsBounded) {
    // A server that accepts and never answers.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    QTemporaryDir dir;
    writeFile(dir.filePath("a.json"), "{}");
    AnalyticsUploader uploader;
    uploader.setConsent(true);
    uploader.setUploadUrl(urlOf(silent));
    uploader.setSourceDirectory(dir.path());
    // False means that the 300 ms ran out with the pass unfinished. No reply came, so the report
    // must still be there for a later pass.
    EXPECT_FALSE(uploader.uploadNowBlocking(300));
    EXPECT_TRUE(QFile::exists(dir.filePath("a.json")));
}

TEST(AnalyticsUpload, TlsServerIsVerifiedAgainstTheGivenAuthority) {
    QTemporaryDir keys;
    const QString key = keys.filePath("key.pem"), cert = keys.filePath("cert.pem");
    QProcess openssl;
    // Makes a throwaway self-signed certificate, which needs the openssl program on the path. The
    // address is also given as an IP entry in subjectAltName because the client connects by IP
    // address and checks the name against it.
    openssl.start(
        QStringLiteral("openssl"),
        {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert, "-days",
         "2", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"});
    ASSERT_TRUE(openssl.waitForFinished(30000));
    ASSERT_EQ(openssl.exitCode(), 0) << openssl.readAllStandardError().constData();
    QFile certFile(cert), keyFile(key);
    ASSERT_TRUE(certFile.open(QIODevice::ReadOnly) && keyFile.open(QIODevice::ReadOnly));
    const QSslCertificate certificate(&certFile, QSsl::Pem);
    const QSslKey privateKey(&keyFile, QSsl::Rsa, QSsl::Pem);

    HttpTestServer server({200});
    server.useTls(certificate, privateKey);
    QTemporaryDir dir;
    writeFile(dir.filePath("a.json"), "{}");
    {
        // Not trusted: the upload fails and the file stays.
        AnalyticsUploader uploader;
        uploader.setConsent(true);
        uploader.setUploadUrl(urlOf(server, "https"));
        uploader.setSourceDirectory(dir.path());
        QSignalSpy complete(&uploader, &AnalyticsUploader::uploadComplete);
        // True says only that the pass ended in time; the failed handshake shows in the second
        // count of the completion signal.
        ASSERT_TRUE(uploader.uploadNowBlocking(10000));
        EXPECT_EQ(complete.last()[1].toInt(), 1);
        EXPECT_TRUE(QFile::exists(dir.filePath("a.json")));
    }
    AnalyticsUploader uploader;
    uploader.setConsent(true);
    uploader.setUploadUrl(urlOf(server, "https"));
    uploader.setSourceDirectory(dir.path());
    // A self-signed certificate is its own issuer, so naming it as the authority completes the
    // chain. This is the one setting that differs from the pass above, and the report that pass
    // kept is now sent.
    uploader.setCaCertificates({certificate});
    ASSERT_TRUE(uploader.uploadNowBlocking(10000));
    EXPECT_FALSE(QFile::exists(dir.filePath("a.json")));
    // An ASSERT, because last() must not be called on an empty list.
    ASSERT_FALSE(server.requests.isEmpty());
    EXPECT_EQ(server.requests.last().method, "PUT");
}
