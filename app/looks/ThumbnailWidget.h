// ThumbnailWidget: one thumbnail tile: a 132 x 132 preview, the item's name over its lower
// part, a selection outline, a loading animation while the preview is rendered, a favourite
// star (hidden unless an owner shows it) and an optional button shown while the pointer is
// over the tile. ThumbnailGroup: a collapsible group box whose title strip asks to open or close
// it; its contents are a two-column grid of tiles.
#ifndef KESTRUM_THUMBNAILWIDGET_H
#define KESTRUM_THUMBNAILWIDGET_H

#include <QGroupBox>
#include <QImage>
#include <QPixmap>
#include <QWidget>

class QFrame;
class QGridLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

// The spinner of tiles whose preview is being rendered. Every spinner follows one clock, so all
// tiles turn in step and a hidden spinner costs nothing.
class LoadingAnimation : public QWidget {
    Q_OBJECT
public:
    explicit LoadingAnimation(QWidget* parent = nullptr);
    void start();
    void stop();
    bool isRunning() const { return m_running; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_running = false;
};

class ThumbnailWidget : public QWidget {
    Q_OBJECT
public:
    ThumbnailWidget(QString labelText, QWidget* parent);

    void setLabelText(const QString& text);
    QString labelText() const;
    void setThumbnail(const QImage& image);
    QImage thumbnail() const { return m_thumbnail; }
    void setLoadingIndicator(bool on);
    bool loadingIndicator() const { return m_loadingIndicator; }
    void setStarred(bool starred);
    bool isStarred() const;
    void select();
    void deselect();
    void setBase(bool base);
    bool isBase() const;
    void setCustomButton(QPushButton* button);
    QPushButton* customButton() const { return m_hoverButton; }

    QLabel* nameLabel() const { return m_label; }
    QLabel* outlineLabel() const { return m_outline; }
    QLabel* placeholder() const { return m_placeholder; }
    QPushButton* starButton() const { return m_star; }
    LoadingAnimation* loadingLabel() const { return m_loading; }
    // Where the preview is drawn in the tile and the picture drawn there (empty while none).
    QRect pictureRect() const;

signals:
    void favorite(bool starred);
    void selected();

protected:
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void setSelected(bool selected);
    void reapplyStyle(QWidget* widget);
    // The cover-scaled picture for the placeholder's size and the screen's ratio, made again
    // only when one of them or the thumbnail changes.
    const QPixmap& scaledPicture();

    QPushButton* m_hoverButton = nullptr;
    QPushButton* m_star;
    QLabel* m_outline;
    QLabel* m_placeholder;
    QLabel* m_label;
    QString m_labelText;
    QImage m_thumbnail;
    bool m_loadingIndicator = false;
    LoadingAnimation* m_loading;
    QPixmap m_scaled;
    QSize m_scaledFor;
    qreal m_scaledRatio = 0;
    qint64 m_scaledKey = 0;
};

class ThumbnailGroup : public QGroupBox {
    Q_OBJECT
public:
    explicit ThumbnailGroup(QWidget* parent = nullptr);

    void addPreviewItem(QWidget* item);
    void reposition();
    void setShowTitle(bool show);
    bool showTitle() const { return m_showTitle; }
    void setPreInstalled(bool preInstalled);
    void toggleGridVisibility(bool visible);
    bool isExpandedState() const { return isChecked(); }
    QFrame* contentsFrame() const { return m_contents; }
    QGridLayout* grid() const { return m_grid; }
    QPushButton* applyButton() const { return m_applyButton; }

signals:
    void selected();
    void expandedChanged(bool expanded);
    void requestCategoryPreset();

public slots:
    void setExpanded(bool expanded);
    void expand() { setExpanded(true); }
    void collapse() { setExpanded(false); }
    void setSelected(bool selected);
    void select() { setSelected(true); }
    void deselect() { setSelected(false); }
    void setIsCategoryItem(bool category);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void reapplyStyle();

    QVBoxLayout* m_layout;
    QFrame* m_contents;
    QGridLayout* m_grid;
    QPushButton* m_applyButton = nullptr;
    bool m_showTitle = true;
    bool m_preInstalled = false;
};

#endif
