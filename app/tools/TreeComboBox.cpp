/*
 * Shows a tree in a combo box's pop-up and translates between the two views of the same model. A
 * combo box only knows rows below one root index, so the root moves: showPopup sets it to the top
 * to show the groups, while hidePopup and selectIndex set it to the parent of the chosen item. The
 * event filter on the tree's viewport sees a press first and leaves its verdict in m_keepOpen,
 * which the next hidePopup uses up.
 */
#include "TreeComboBox.h"

#include <QEvent>
#include <QHeaderView>
#include <QMouseEvent>
#include <QTreeView>

TreeComboBox::TreeComboBox(QWidget* parent) : QComboBox(parent), m_tree(new QTreeView(this)) {
    m_tree->setFrameShape(QFrame::NoFrame);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tree->setWordWrap(true);
    m_tree->setHeaderHidden(true);
    m_tree->setAllColumnsShowFocus(true);
    setView(m_tree);
    m_tree->viewport()->installEventFilter(this);
    connect(m_tree, &QTreeView::expanded, this, &TreeComboBox::fitPopup);
}

QModelIndex TreeComboBox::findIndex(const QVariant& value, int role, Qt::MatchFlags flags) const {
    QAbstractItemModel* items = model();
    if (!items || items->rowCount() == 0) return QModelIndex();
    const QModelIndexList found =
        items->match(items->index(0, modelColumn()), role, value, 1, flags);
    return found.isEmpty() ? QModelIndex() : found.first();
}

// The root goes first, because setCurrentIndex counts rows below it: the third child of a group is
// row 2 under that group.
void TreeComboBox::selectIndex(const QModelIndex& index) {
    setRootModelIndex(index.parent());
    setCurrentIndex(index.row());
}

bool TreeComboBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_tree->viewport() && event->type() == QEvent::MouseButtonPress) {
        const QPoint position = static_cast<QMouseEvent*>(event)->localPos().toPoint();
        const QModelIndex index = m_tree->indexAt(position);
        // A press below the last row gives an invalid index, whose empty rectangle contains no
        // point, so the pop-up stays open there too.
        m_keepOpen = !m_tree->visualRect(index).contains(position);
    }
    return QComboBox::eventFilter(watched, event);
}

void TreeComboBox::showPopup() {
    QAbstractItemModel* items = m_tree->model();
    if (items && items->rowCount() > 0) {
        bool anyExpanded = false;
        for (int row = 0; row < items->rowCount() && !anyExpanded; ++row)
            anyExpanded = m_tree->isExpanded(items->index(row, modelColumn()));
        // With every group closed, the first one is opened so that some items can be seen at once.
        if (!anyExpanded) m_tree->expand(items->index(0, modelColumn()));
    }
    setRootModelIndex(QModelIndex());
    QComboBox::showPopup();
    fitPopup();
}

void TreeComboBox::fitPopup() {
    // The combo box sizes its pop-up for the top rows; open groups add theirs, up to the
    // box's limit of visible items.
    QWidget* popup = m_tree->window();
    // Until the tree is shown in a pop-up window of its own there is nothing to resize.
    if (!m_tree->isVisible() || popup == window()) return;
    int rows = 0;
    for (QModelIndex index = m_tree->model() ? m_tree->model()->index(0, modelColumn())
                                             : QModelIndex();
         index.isValid(); index = m_tree->indexBelow(index))
        ++rows;
    const int rowHeight = qMax(1, m_tree->sizeHintForRow(0));
    const int wanted = qMin(rows, maxVisibleItems()) * rowHeight;
    // The frame around the rows is added back. With 3 groups, one of them open with 4 items, and
    // rows of 20 pixels, 7 rows want 140 plus this extra; the pop-up only grows here, never
    // shrinks.
    const int extra = popup->height() - m_tree->viewport()->height();
    if (wanted + extra > popup->height()) popup->resize(popup->width(), wanted + extra);
}

void TreeComboBox::hidePopup() {
    if (!m_tree->isVisible()) return;
    if (m_keepOpen)
        m_keepOpen = false;
    else
        QComboBox::hidePopup();
    const QModelIndex current = m_tree->currentIndex();
    setRootModelIndex(current.parent());
    setCurrentIndex(current.row());
}
