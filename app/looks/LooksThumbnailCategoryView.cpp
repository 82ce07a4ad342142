/*
 * Fills the category view with tiles and finds them again through two maps keyed by persistent
 * index. A group's widget has to be in m_groupMap before a tile can be made for a look, and the
 * new tile goes into m_tileMap, where later updates and renames look it up. A press on a tile
 * moves the current index of the selection model, whose change handler hands the look to the looks
 * model. Favorites and menu choices leave as signals, so no file or catalogue is touched here.
 */
#include "LooksThumbnailCategoryView.h"

#include <QItemSelectionModel>
#include <QMenu>
#include <QPushButton>

#include "Look.h"
#include "LookGroup.h"
#include "LookRoles.h"
#include "LooksModel.h"
#include "ThumbnailWidget.h"

using lookroles::groupAt;
using lookroles::kObjectRole;
using lookroles::lookAt;

LooksThumbnailCategoryView::LooksThumbnailCategoryView(QWidget* parent)
    : ThumbnailCategoryView(parent) {
    setMouseTracking(true);
}

QString LooksThumbnailCategoryView::generateToolTip(Look* look) {
    if (!look) return QString();
    return QStringLiteral("<p>%1</p>").arg(look->name(QString()).toHtmlEscaped());
}

void LooksThumbnailCategoryView::createThumbnailWidget(QModelIndex index) {
    if (!index.isValid() || !index.model()) return;
    LookGroup* group = groupAt(index.parent());
    Look* look = lookAt(index);
    if (!group || !look) return;
    // value() gives null for a group that has no widget, and its look then gets no tile.
    ThumbnailGroup* groupWidget = m_groupMap.value(QPersistentModelIndex(index.parent()));
    if (!groupWidget) return;
    auto* tile = new ThumbnailWidget(look->name(QString()), groupWidget);
    tile->setThumbnail(look->thumbnail());
    tile->setLoadingIndicator(look->loadingIndicator());
    tile->setToolTip(generateToolTip(look));
    groupWidget->addPreviewItem(tile);
    // A persistent index follows its row: when row 1 of three is removed, the key of row 2 becomes
    // row 1 and the handlers below still mean the same look.
    const QPersistentModelIndex key(index);
    m_tileMap.insert(key, tile);
    if (look->order() == -1) createThumbnailWidgetMenu(tile, look, key);
    connect(tile, &ThumbnailWidget::selected, this, [this, key] {
        if (m_selectionModel && m_selectionModel->currentIndex() == key)
            selectAsCurrent(QModelIndex());
        else
            selectAsCurrent(key);
    });
    connect(tile, &ThumbnailWidget::favorite, this,
            [this, look](bool starred) { emit lookFavorited(look, starred); });
}

void LooksThumbnailCategoryView::updateThumbnailWidget(const QModelIndex& index) {
    // An index without a parent is a group, which has no tile. A look whose tile is not made yet
    // is skipped too, since createThumbnailWidget reads its thumbnail then.
    if (!index.isValid() || !index.parent().isValid()) return;
    ThumbnailWidget* tile = m_tileMap.value(QPersistentModelIndex(index));
    if (!tile) return;
    Look* look = lookAt(index);
    if (!look) return;
    tile->setThumbnail(look->thumbnail());
    tile->setLoadingIndicator(look->loadingIndicator());
    tile->setStarred(look->isFavorite());
}

QMenu* LooksThumbnailCategoryView::buildTileMenu(QWidget* parent, Look* look,
                                                 QPersistentModelIndex index) {
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("presetMenu"));
    // The menu frees itself when it closes, so the returned pointer must not be used after that.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    connect(menu->addAction(tr("Rename")), &QAction::triggered, this,
            [this, look, index] { emit requestRenameLooks(look, index); });
    connect(menu->addAction(tr("Delete")), &QAction::triggered, this,
            [this, look, index] { emit requestDeleteLook(look, index); });
    connect(menu->addAction(tr("Show in File Manager")), &QAction::triggered, this,
            [this, look, index] { emit requestFindLook(look, index); });
    return menu;
}

void LooksThumbnailCategoryView::createThumbnailWidgetMenu(ThumbnailWidget* tile, Look* look,
                                                           QPersistentModelIndex index) {
    auto* button = new QPushButton(QString(), tile);
    button->setObjectName(QStringLiteral("lookMenuButton"));
    button->setIcon(QIcon(QStringLiteral(":/Style/Images/dotdotdot-off.svg")));
    button->setIconSize(QSize(25, 25));
    button->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; }"));
    // Placed once from the tile's width at this moment: on a tile 200 wide the button spans 150 to
    // 195.
    button->setGeometry(tile->width() - 50, 0, 45, 40);
    button->raise();
    button->hide();
    tile->setCustomButton(button);
    connect(button, &QPushButton::clicked, this, [this, button, look, index] {
        QMenu* menu = buildTileMenu(button, look, index);
        menu->exec(button->mapToGlobal(QPoint(0, button->height())));
    });
}

// The label comes from `name` but the tooltip from the look, so the look must already carry its
// new name.
void LooksThumbnailCategoryView::renameThumbnailWidget(const QString& name, Look* look,
                                                       QPersistentModelIndex index) {
    ThumbnailWidget* tile = m_tileMap.value(index);
    if (!tile) return;
    tile->setLabelText(name);
    tile->setToolTip(generateToolTip(look));
}

void LooksThumbnailCategoryView::setupSelectionModelConnections() {
    ThumbnailCategoryView::setupSelectionModelConnections();
    connect(m_selectionModel, &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current, const QModelIndex&) {
                // An invalid index or a group leaves the model's current look as it is.
                if (!current.isValid() || !current.model() || !current.parent().isValid()) return;
                if (auto* looks = qobject_cast<LooksModel*>(m_model))
                    looks->setCurrentLook(current);
            });
}
