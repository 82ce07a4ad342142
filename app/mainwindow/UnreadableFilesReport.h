// UnreadableFilesReport: one message for each batch of opened photographs that names the files of
// the batch that cannot be read, grouped by reason. A batch is followed from its opening; its
// message comes once its failures have stopped arriving for a moment and no file of it waits to
// be read (while the loader gets on with the batch), and it comes once: a file of the batch found
// unreadable later (when it is first shown) shows its failure in the film strip and the view only.
#ifndef KESTRUM_UNREADABLEFILESREPORT_H
#define KESTRUM_UNREADABLEFILESREPORT_H

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <memory>

#include "LmvImage.h"

class QTimer;
class QWidget;

class UnreadableFilesReport : public QObject {
    Q_OBJECT
public:
    // The quiet time after a batch's last failure before its message.
    static constexpr int kSettleMs = 400;
    // How long the message waits for files of the batch not read yet once no file of the batch
    // has changed its load status.
    static constexpr int kPendingMs = 15000;
    // This many files are named in the message; all of them are in its details.
    static constexpr int kNamed = 12;

    // The window is the message's parent.
    explicit UnreadableFilesReport(QWidget* window);
    ~UnreadableFilesReport() override;

    // Follows the photographs opened together.
    void follow(const QList<SharedLmvImage>& batch);

    // The message's text and details for (file name, reason) pairs in the order found.
    static QString text(const QList<QPair<QString, QString>>& failures);
    static QString details(const QList<QPair<QString, QString>>& failures);

private:
    struct Batch;
    void noteFailure(const std::shared_ptr<Batch>& batch, const SharedLmvImage& image);
    void report(const std::shared_ptr<Batch>& batch);

    QWidget* m_window;
    QList<std::shared_ptr<Batch>> m_batches;
};

#endif
