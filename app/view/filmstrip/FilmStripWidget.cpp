/*
 * Shows the open images as a strip and keeps it in step with OpenFileManager. A change of the open
 * list builds a new item model, while a change in one image's state updates its row. Clicks arrive
 * from the delegate through signals of the shared thumbnail cache and go to the manager or out as
 * this widget's own signals. The rows on screen are reported back to the manager, because
 * thumbnail tasks for rows outside that range end without a result.
 */
#include "FilmStripWidget.h"

#include <QAction>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmapCache>
#include <QScrollBar>
#include <QSet>
#include <QSettings>
#include <QStandardItemModel>
#include <QTimer>

#include "Environment.h"
#include "FilmStripItemDelegate.h"
#include "FilmStripThumbsCache.h"
#include "OpenFileManager.h"
#include "StoredSetting.h"
#include "ui_FilmStripWidget.h"

// Outside any namespace: the macro declares the resource's global initialiser.
static void registerFilmStripImages() {
    Q_INIT_RESOURCE(filmstrip_images);
}

namespace {

const char kExpandedKey[] = "filmStripBar";
const char kTouchKey[] = "m_pixelCacheTouchTimer";

void initFilmStripResources() {
    static const bool once = (registerFilmStripImages(), true);
    Q_UNUSED(once);
}

}  // namespace

// The cache must live in a QSharedPointer, since its tasks take weak references from
// sharedFromThis. A task on the pool may hold the last strong one, so deleteLater leaves the
// deletion to the thread the cache belongs to.
FilmStripWidget::FilmStripWidget(QWidget* parent)
    : QWidget(parent),
      ui(new Ui_FilmStripWidget),
      m_cache(new FilmStripThumbsCache, &QObject::deleteLater),
      m_visibleRangeTimer(new QTimer(this)),
      m_cacheTouchTimer(new QTimer(this)),
      m_previewTimer(new QTimer(this)) {
    initFilmStripResources();
    ui->setupUi(this);
    connect(ui->filmStripToggle, &QToolButton::toggled, this,
            &FilmStripWidget::onFilmStripToggleChecked);
    connect(m_cache.data(), &FilmStripThumbsCache::imageCached, this,
            &FilmStripWidget::onFilmStripUpdated);
    // The view does not own its delegate, hence the list as parent. The delegate holds its own
    // reference to the cache.
    ui->filmStrip->setItemDelegate(new FilmStripItemDelegate(m_cache, ui->filmStrip));
    // Without tracking, moves arrive only while a button is held, and neither tool tips nor the
    // preview would follow the pointer.
    ui->filmStrip->setMouseTracking(true);
    // The delegate draws the buttons on the item under the pointer.
    ui->filmStrip->viewport()->setAttribute(Qt::WA_Hover);
    ui->filmStrip->viewport()->installEventFilter(this);

    m_preview = new QLabel(this, Qt::ToolTip | Qt::FramelessWindowHint);
    m_preview->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_preview->setStyleSheet(QStringLiteral("background: transparent; border: 1px solid #808080;"));
    m_preview->hide();
    m_previewTimer->setSingleShot(true);
    m_previewTimer->setInterval(1000);
    connect(m_previewTimer, &QTimer::timeout, this, [this] {
        if (m_hovered.isValid()) showPreview(m_hovered);
    });

    const bool expanded = QSettings().value(QLatin1String(kExpandedKey), true).toBool();
    ui->filmStripToggle->setChecked(expanded);
    // setChecked emits toggled only on a change, so the state is applied once by hand.
    onFilmStripToggleChecked(expanded);
    setupKeyboardShortcut();
    // This limit holds for the whole application. Thumbnails pushed out of the cache are requested
    // again when the delegate next paints them.
    QPixmapCache::setCacheLimit(kPixmapCacheLimitKB);

    connect(ui->openPushButton, &QPushButton::clicked, this, &FilmStripWidget::requestOpenDialog);
    connect(m_cache.data(), &FilmStripThumbsCache::close_film_strip_item, this,
            &FilmStripWidget::closeFile);
    connect(m_cache.data(), &FilmStripThumbsCache::download_film_strip_item, this,
            &FilmStripWidget::downloadFile);
    connect(m_cache.data(), &FilmStripThumbsCache::changeImage, this,
            &FilmStripWidget::changeImage);
    connect(m_cache.data(), &FilmStripThumbsCache::open_by_image_path, this,
            &FilmStripWidget::openByImage);
    connect(m_cache.data(), &FilmStripThumbsCache::thumbUnreadable, this,
            &FilmStripWidget::onThumbUnreadable);
    QScrollBar* bar = ui->filmStrip->horizontalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, &FilmStripWidget::onVisiblePartChanged);
    connect(bar, &QScrollBar::rangeChanged, this, &FilmStripWidget::onVisiblePartChanged);
    connect(m_visibleRangeTimer, &QTimer::timeout, this, &FilmStripWidget::reportVisibleRange);
    connect(m_cacheTouchTimer, &QTimer::timeout, this, &FilmStripWidget::touchPixmapCache);
    m_cacheTouchTimer->start(5000);
}

FilmStripWidget::~FilmStripWidget() {
    delete ui;
}

QListView* FilmStripWidget::listView() const {
    return ui->filmStrip;
}

// Drops all connections from the old manager first, the lambda's included, so that two managers
// never drive one strip. Setting a manager does not fill the strip; that waits for its next
// openImagesChanged. With null the present model stays.
void FilmStripWidget::setFileManager(OpenFileManager* manager) {
    if (m_fileManager) disconnect(m_fileManager, nullptr, this, nullptr);
    m_fileManager = manager;
    m_cache->setFileManager(manager);
    if (!manager) return;
    connect(manager, &OpenFileManager::openImagesChanged, this, &FilmStripWidget::rebuildModel);
    connect(manager, &OpenFileManager::currentFileIndexChanged, this,
            [this](int index, int, int) { setCurrentRow(index); });
    connect(manager, &OpenFileManager::nextFileSelected, this, &FilmStripWidget::centerScrollList);
    connect(manager, &OpenFileManager::previousFileSelected, this,
            &FilmStripWidget::centerScrollList);
}

bool FilmStripWidget::toggled() const {
    return ui->filmStripToggle->isChecked();
}

void FilmStripWidget::toggle(bool on) {
    ui->filmStripToggle->setChecked(on);
}

void FilmStripWidget::setupKeyboardShortcut() {
    auto* action = new QAction(this);
    action->setShortcut(QKeySequence(Qt::SHIFT + Qt::Key_Space));
    connect(action, &QAction::triggered, this,
            [this] { ui->filmStripToggle->setChecked(!ui->filmStripToggle->isChecked()); });
    addAction(action);
}

// Probes the middle line of the view for the first and last row on screen. The right-hand probes
// step left by 10, so for width 300 they run 299, 289 and on down to 9, which passes over empty
// space after a short list. An empty view returns (-1, -1).
QPair<int, int> FilmStripWidget::getVisibleIndices(QListView* view) {
    const int w = view->width();
    const int h = view->height();
    const QModelIndex left = view->indexAt(QPoint(10, h / 2));
    const int first = left.isValid() ? left.row() : -1;
    int last = first;
    if (w >= 10) {
        for (int k = 0; k < w / 10; ++k) {
            const QModelIndex probe = view->indexAt(QPoint(w - 1 - 10 * k, h / 2));
            if (probe.isValid()) {
                last = probe.row();
                break;
            }
        }
    }
    return {first, last};
}

void FilmStripWidget::centerScrollList(int index) {
    QScrollBar* bar = ui->filmStrip->horizontalScrollBar();
    bar->setValue(index - bar->pageStep() / 2);
}

bool FilmStripWidget::isIndexVisible(int index) {
    const QPair<int, int> range = getVisibleIndices(ui->filmStrip);
    return index >= range.first && (range.second == -1 || index <= range.second);
}

void FilmStripWidget::onThumbUpdated(QString, bool aspectChanged) {
    if (!aspectChanged) {
        ui->filmStrip->viewport()->update();
        return;
    }
    // A new aspect changes the item's width, so the view must ask for the sizes again. The reset
    // also clears the current index, which is then taken back from the manager.
    ui->filmStrip->reset();
    if (m_fileManager) setCurrentRow(m_fileManager->currentFileIndex());
}

void FilmStripWidget::onFilmStripUpdated(QModelIndex index) {
    // Indices of a model that was replaced meanwhile are not ours any more.
    if (!m_model || index.model() != m_model || index.row() < 0 ||
        index.row() >= m_model->rowCount())
        return;
    // The delegate's sizeHint does not read this role, so the empty size itself has no effect on
    // the layout; what counts is the change the model announces.
    if (QStandardItem* item = m_model->item(index.row(), index.column()))
        item->setData(QSize(0, 0), Qt::SizeHintRole);
}

void FilmStripWidget::closeFile(int index) {
    if (!m_fileManager || index < 0 || index >= m_fileManager->images().size()) return;
    // This copy of the shared pointer keeps the image alive during the guard and identifies it
    // afterwards. If the image was removed meanwhile, indexOf gives -1 and no other file is closed
    // in its place.
    const SharedLmvImage image = m_fileManager->images().at(index);
    if (m_closeGuard && !m_closeGuard(image)) return;
    // The guard's question may have let the list change.
    const int now = m_fileManager->images().indexOf(image);
    if (now >= 0) m_fileManager->removeByIndex(now);
}

void FilmStripWidget::downloadFile(int index) {
    emit downloadFilebyIndex(index);
}

void FilmStripWidget::changeImage(int index) {
    if (m_fileManager) m_fileManager->setCurrentFileIndex(index);
}

void FilmStripWidget::openByImage(int index) {
    emit openByImagePath(index);
}

void FilmStripWidget::onFilmStripToggleChecked(bool checked) {
    ui->filmStripContainer->setVisible(checked);
    ui->filmStripToggle->setArrowType(checked ? Qt::DownArrow : Qt::UpArrow);
    storeSetting(QLatin1String(kExpandedKey), checked);
}

// Each scroll step restarts the one-second wait, so a long scroll leads to one report, a second
// after it stops. The timer repeats by default, which is why reportVisibleRange stops it.
void FilmStripWidget::onVisiblePartChanged() {
    if (m_visibleRangeTimer->isActive()) m_visibleRangeTimer->stop();
    m_visibleRangeTimer->start(1000);
}

void FilmStripWidget::reportVisibleRange() {
    m_visibleRangeTimer->stop();
    if (!m_fileManager) return;
    const QPair<int, int> range = getVisibleIndices(ui->filmStrip);
    m_fileManager->setFilmstripVisibleRange(range.first, range.second);
}

// Replaces the whole model, so the row numbers captured by the connections below stay right as
// long as their model is the current one. Signals meant for an older model are dropped by
// comparing it with m_model.
void FilmStripWidget::rebuildModel(const QList<SharedLmvImage>& images) {
    forgetHovered();
    hidePreview();
    QSet<QString> open;
    for (const SharedLmvImage& image : images)
        open.insert(QDir::toNativeSeparators(image->filePath()));
    m_cache->keepFailuresOf(open);
    auto* model = new QStandardItemModel(this);
    for (const SharedLmvImage& image : images) {
        const QString path = QDir::toNativeSeparators(image->filePath());
        auto* item = new QStandardItem(path);
        item->setEditable(false);
        model->appendRow(item);
        // The weak reference below matters: the connection is stored with the image, and a strong
        // one would keep the image alive for as long as the connection lasts.
        const int row = model->rowCount() - 1;
        // The connections end with the model.
        auto follow = [this, model, row, weak = image.toWeakRef()] {
            const SharedLmvImage image = weak.toStrongRef();
            if (model == m_model && image) showFailure(row, image);
        };
        connect(image.data(), &LmvImage::requestLoadStatusChange, model, follow);
        connect(image.data(), &LmvImage::requestLoadErrorChange, model, follow);
        // Each photograph's new thumbnail is painted, whoever owns the strip.
        connect(image.data(), &LmvImage::requestThumbChanged, model,
                [this, model](const QString& filePath, bool aspectChanged) {
                    if (model == m_model) onThumbUpdated(filePath, aspectChanged);
                });
    }
    QStandardItemModel* old = m_model;
    QItemSelectionModel* oldSelection = ui->filmStrip->selectionModel();
    // showFailure writes to m_model, so this comes first. The failures are in place before the
    // view sees the model, and the delegate then requests no thumbnail for a file known to be
    // unreadable.
    m_model = model;
    for (int row = 0; row < images.size(); ++row) showFailure(row, images.at(row));
    ui->filmStrip->setModel(model);
    // The view owns neither; this may run inside one of the old model's own events.
    if (oldSelection) oldSelection->deleteLater();
    if (old) old->deleteLater();
    // A changed list that keeps the current image announces no new current index.
    if (m_fileManager) setCurrentRow(m_fileManager->currentFileIndex());
    reportVisibleRange();
}

// Takes the reason from three sources in order: the image's own verdict, then a successful load,
// which clears the cache's failure, then the cache's failure, whose text names the file. An empty
// result marks the item readable.
void FilmStripWidget::showFailure(int row, const SharedLmvImage& image) {
    QStandardItem* item = m_model ? m_model->item(row) : nullptr;
    if (!item) return;
    const QString path = item->text();
    QString failure;
    if (image->isUnreadable()) {
        failure = image->unreadableReason();
    } else if (image->loadStatus() == LmvImage::Decoded ||
               image->loadStatus() == LmvImage::Synced) {
        // Read after all: the corrected picture makes the thumbnail.
        m_cache->forgetFailure(path);
    } else {
        failure = LmvImage::reasonWithoutPath(m_cache->failure(path), path);
    }
    QString tip = QStringLiteral("<p>%1</p>").arg(QFileInfo(path).fileName().toHtmlEscaped());
    if (!failure.isEmpty())
        tip += QStringLiteral("<p>%1</p>")
                   .arg(tr("This file cannot be read: %1").arg(failure).toHtmlEscaped());
    // Writes only a changed value, as each write makes the view refresh the item. A null QVariant
    // reads back as an empty string, which the delegate takes as readable.
    if (item->data(FilmStripItemDelegate::FailureRole).toString() != failure)
        item->setData(failure.isEmpty() ? QVariant() : QVariant(failure),
                      FilmStripItemDelegate::FailureRole);
    item->setToolTip(tip);
}

// The loop goes on after a match, so each row with this path is marked. A picture already decoded
// or synced counts as readable and raises no signal.
void FilmStripWidget::onThumbUnreadable(const QString& filePath, const QString& reason) {
    if (!m_fileManager || !m_model) return;
    const QList<SharedLmvImage> images = m_fileManager->images();
    for (int row = 0; row < images.size() && row < m_model->rowCount(); ++row) {
        if (m_model->item(row)->text() != filePath) continue;
        showFailure(row, images.at(row));
        const LmvImage::LoadStatus status = images.at(row)->loadStatus();
        if (status != LmvImage::Decoded && status != LmvImage::Synced)
            emit fileUnreadable(images.at(row), reason);
    }
}

// Changes the view and never the manager, so the manager's own signal can end here without a loop.
// An index of -1 yields an invalid model index and clears the current item.
void FilmStripWidget::setCurrentRow(int index) {
    if (!ui->filmStrip->model()) return;
    ui->filmStrip->setCurrentIndex(ui->filmStrip->model()->index(index, 0));
}

// Watches the list's viewport, where the mouse events arrive, and acts only with square
// thumbnails. A move within the same item leaves the timer running, so the preview comes one
// second after the pointer entered, not after it rests. The current item gets no preview.
bool FilmStripWidget::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui->filmStrip->viewport() && Environment::squareThumbnailsInFilmStrip()) {
        if (event->type() == QEvent::MouseMove) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            const QModelIndex index = ui->filmStrip->indexAt(mouse->localPos().toPoint());
            if (!index.isValid()) {
                forgetHovered();
                hidePreview();
            } else if (index != m_hovered) {
                forgetHovered();
                hidePreview();
                if (index != ui->filmStrip->currentIndex()) {
                    m_hovered = index;
                    m_previewTimer->start(1000);
                }
            }
        } else if (event->type() == QEvent::Leave) {
            forgetHovered();
            hidePreview();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void FilmStripWidget::forgetHovered() {
    m_previewTimer->stop();
    m_hovered = QPersistentModelIndex();
}

// The label is a window of its own, hence the global coordinates. It is centred above the item
// with a gap of 10: an item 120 wide at (400, 900) puts a 300 x 200 preview at (310, 690). Nothing
// is shown when the cache holds no preview for the path.
void FilmStripWidget::showPreview(const QModelIndex& index) {
    const QString key = LmvImage::previewCacheKey(index.data(Qt::DisplayRole).toString());
    QPixmap preview;
    if (!QPixmapCache::find(key, &preview)) return;
    const qreal dpr = preview.devicePixelRatio();
    const QSize size(qRound(preview.width() / dpr), qRound(preview.height() / dpr));
    const QRect item = ui->filmStrip->visualRect(index);
    const QPoint topLeft = ui->filmStrip->viewport()->mapToGlobal(item.topLeft());
    m_preview->setPixmap(preview);
    m_preview->setFixedSize(size);
    m_preview->move(topLeft.x() + (item.width() - size.width()) / 2,
                    topLeft.y() - size.height() - 10);
    m_preview->show();
}

void FilmStripWidget::hidePreview() {
    m_preview->hide();
}

void FilmStripWidget::touchPixmapCache() {
    // An insert now and then restarts the pixmap cache's flush timer.
    QPixmap found;
    if (QPixmapCache::find(QLatin1String(kTouchKey), &found)) {
        QPixmapCache::remove(QLatin1String(kTouchKey));
        return;
    }
    QTimer::singleShot(100, this, [] { QPixmapCache::insert(QPixmap()); });
}
