// OpenFileBrowserWidget: the slim bar over the open files: a drop-down list of their names with
// the current one selected, previous and next buttons and the position text. It mirrors the
// open-file list and sends the user's choices back as requests; it never changes the list.
#ifndef KESTRUM_OPENFILEBROWSERWIDGET_H
#define KESTRUM_OPENFILEBROWSERWIDGET_H

#include <QStringList>
#include <QWidget>

class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QToolButton;

class OpenFileBrowserWidget : public QWidget {
    Q_OBJECT
public:
    explicit OpenFileBrowserWidget(QWidget* parent = nullptr);

    QStringList openFiles() const { return m_openFiles; }
    void hideActions();

public slots:
    void setCurrentFileIndex(int index);
    void setOpenFiles(QStringList openFiles, bool append);

signals:
    void filenameComboBoxChanged(int index);
    void requestSetCurrentFileIndex(int index);
    void requestNextPage();
    void requestPreviousPage();
    void saveSidecar();
    void deleteSidecar();

private:
    void setupForm();
    void initMenu();
    void addItem(const QString& path);
    void setMenuButtonActive(bool active);

    QComboBox* m_filenameComboBox = nullptr;
    QToolButton* m_menuButton = nullptr;
    QPushButton* m_previousButton = nullptr;
    QPushButton* m_nextButton = nullptr;
    QLabel* m_filesLabel = nullptr;
    QMenu* m_menu = nullptr;
    QStringList m_openFiles;
};

#endif
