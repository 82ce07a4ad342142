// SaveFileCollisionDialog: asks what to do with one output whose path is taken: cancel this
// file, keep both (a counter is added), overwrite, or save it under a new name, which is
// announced by requestChangeName before the dialog closes.
#ifndef KESTRUM_SAVEFILECOLLISIONDIALOG_H
#define KESTRUM_SAVEFILECOLLISIONDIALOG_H

#include <QDialog>
#include <QFileInfo>
#include <QString>
#include <functional>
#include <memory>

namespace Ui {
class SaveFileCollisionDialog;
}

class SaveFileCollisionDialog : public QDialog {
    Q_OBJECT
public:
    enum Result { Cancel = 0, KeepBoth = 1, ChangeName = 2, Overwrite = 3 };
    // Whether a path is taken besides existing as a file or folder (outputs already handed
    // out in the same save).
    using TakenCheck = std::function<bool(const QString& path)>;

    explicit SaveFileCollisionDialog(const QString& path, QWidget* parent = nullptr,
                                     TakenCheck alsoTaken = TakenCheck());
    ~SaveFileCollisionDialog() override;

    // The first free stem "<name>-<n>" beside the path, n from 1.
    QString uniqueName(const QFileInfo& info) const;
    // True when nothing takes the full path.
    bool fileNameIsValid(const QString& path) const;

signals:
    void requestChangeName(QString path);

private:
    void changeNameClicked();

    std::unique_ptr<Ui::SaveFileCollisionDialog> m_ui;
    QString m_path;
    TakenCheck m_alsoTaken;
};

#endif
