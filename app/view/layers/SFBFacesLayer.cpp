/*
 * Mirrors a faces model as child items and turns mouse gestures into calls on that model. A drag
 * on an eye handle leaves the face item as start, move and end signals, which are connected to the
 * model; the item is redrawn when the model announces the changed face. Presses that reach the
 * layer itself offer the model a new eye position. The layer keeps its items in a hash by face id,
 * which has to stay in step with the child items.
 */
#include "SFBFacesLayer.h"

#include <QBrush>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QPen>
#include <algorithm>

namespace {

// An eye at exactly (0, 0) counts as not placed; (0, 5) is placed.
bool isPlaced(const LMV_POINT& p) {
    return p.x != 0 || p.y != 0;
}

// Rounds to the nearest pixel instead of truncating: (10.6, 3.2) becomes (11, 3).
LMV_POINT pixelOf(const QPointF& p) {
    const QPoint rounded = p.toPoint();
    return LMV_POINT{rounded.x(), rounded.y()};
}

}  // namespace

// ---------------------------------------------------------------- eye handle

SFBEyeItem::SFBEyeItem(QGraphicsItem* parent) : QGraphicsEllipseItem(-10, -10, 20, 20, parent) {
    setPen(QPen(QBrush(Qt::yellow), 1));
    setBrush(QBrush(Qt::yellow, Qt::SolidPattern));
    setOpacity(0.8);
}

// ---------------------------------------------------------------- face item

SFBFaceItem::SFBFaceItem(int faceId, LMV_FACE face, QGraphicsItem* parent)
    : QObject(), QGraphicsRectItem(parent), m_face(face), m_id(faceId) {
    QPen frame(QColor(63, 169, 245), 1);
    frame.setCosmetic(true);
    setPen(frame);
    setBrush(Qt::NoBrush);
    // The handles must exist before updateFace runs, which positions them. As children they are
    // deleted with the face item.
    m_leftEye = new SFBEyeItem(this);
    m_rightEye = new SFBEyeItem(this);
    updateFace(face);
}

// Eyes may lie outside the face frame, so the handles' area is joined in.
QRectF SFBFaceItem::boundingRect() const {
    return QGraphicsRectItem::boundingRect().united(childrenBoundingRect());
}

void SFBFaceItem::updateFace(LMV_FACE face) {
    prepareGeometryChange();
    m_face = face;
    setRect(face.rect.x, face.rect.y, face.rect.width, face.rect.height);
    const LMV_POINT eyes[2] = {face.leftEye, face.rightEye};
    SFBEyeItem* handles[2] = {m_leftEye, m_rightEye};
    for (int i = 0; i < 2; ++i) {
        if (isPlaced(eyes[i])) {
            // The ellipse is centred on its own origin, so this position is the eye centre, and
            // scaling the handle does not shift it.
            handles[i]->setPos(eyes[i].x, eyes[i].y);
            handles[i]->show();
        } else {
            handles[i]->hide();
        }
    }
}

void SFBFaceItem::setZoom(double zoom) {
    // Keeps the previous scale instead of dividing by zero or mirroring the handle.
    if (zoom <= 0) return;
    m_leftEye->setScale(1.0 / zoom);
    m_rightEye->setScale(1.0 / zoom);
}

void SFBFaceItem::mousePressEvent(QGraphicsSceneMouseEvent* event) {
    m_grabbedEye = nullptr;
    for (SFBEyeItem* eye : {m_leftEye, m_rightEye}) {
        // Mapping into the handle's coordinates takes its scale into account, so the hit area
        // matches what is drawn. Where both handles overlap, the left one is taken.
        if (eye->isVisible() && eye->contains(eye->mapFromParent(event->pos()))) {
            m_grabbedEye = eye;
            break;
        }
    }
    if (!m_grabbedEye) {
        // The item is neither selectable nor movable, so the base class ignores the press and it
        // passes on to what lies beneath, such as the layer.
        QGraphicsRectItem::mousePressEvent(event);
        return;
    }
    event->accept();
    emit requestEditStart(m_id);
}

void SFBFaceItem::mouseMoveEvent(QGraphicsSceneMouseEvent* event) {
    if (!m_grabbedEye) {
        QGraphicsRectItem::mouseMoveEvent(event);
        return;
    }
    // The handle is not moved here; it follows when the model reports the change and updateFace
    // runs.
    emit requestEyeMove(m_id, m_grabbedEye == m_leftEye, pixelOf(event->pos()));
}

void SFBFaceItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* event) {
    if (!m_grabbedEye) {
        QGraphicsRectItem::mouseReleaseEvent(event);
        return;
    }
    m_grabbedEye = nullptr;
    emit requestEditEnd(m_id);
}

// ---------------------------------------------------------------- layer

SFBFacesLayer::SFBFacesLayer(QGraphicsItem* parent) : QGraphicsItem(parent) {}

// The model's connections hold lambdas that capture this layer. The layer is not a QObject, so Qt
// cannot drop them by itself, and a later signal would call into a deleted layer.
SFBFacesLayer::~SFBFacesLayer() {
    closeConnections();
}

QRectF SFBFacesLayer::boundingRect() const {
    return QRectF(0, 0, m_targetSize.width(), m_targetSize.height());
}

// Empty because the child items do the drawing.
void SFBFacesLayer::paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) {}

void SFBFacesLayer::setTargetSize(QSizeF size) {
    if (qFuzzyCompare(size.width(), m_targetSize.width()) &&
        qFuzzyCompare(size.height(), m_targetSize.height()))
        return;
    prepareGeometryChange();
    m_targetSize = size;
}

void SFBFacesLayer::setZoom(double zoom) {
    // Remembered for faces added later, which addFaceItem scales to the same zoom.
    m_zoom = zoom;
    for (SFBFaceItem* item : qAsConst(m_items)) item->setZoom(zoom);
}

void SFBFacesLayer::closeConnections() {
    for (const QMetaObject::Connection& c : qAsConst(m_connections)) QObject::disconnect(c);
    m_connections.clear();
}

void SFBFacesLayer::clearItems() {
    const QList<SFBFaceItem*> items = m_items.values();
    // Emptied before the deletions, so the hash never holds a pointer to a deleted item.
    m_items.clear();
    for (SFBFaceItem* item : items) {
        if (item->scene()) item->scene()->removeItem(item);
        delete item;
    }
}

void SFBFacesLayer::setSFBFacesModel(SFBFacesModel* model) {
    // Another document's faces must never show: the old model is let go of first.
    closeConnections();
    m_model = model;
    if (!model) {
        clearItems();
        return;
    }
    rebuild();
    m_connections << QObject::connect(model, &SFBFacesModel::requestFacelistChange, model,
                                      [this] { rebuild(); });
    m_connections << QObject::connect(model, &SFBFacesModel::requestFaceChange, model,
                                      [this](const SFBFace& face) {
                                          // An id without an item yields null and is ignored.
                                          if (SFBFaceItem* item = m_items.value(face.id))
                                              item->updateFace(face.currentFace);
                                      });
    m_connections << QObject::connect(model, &SFBFacesModel::requestFaceAdd, model,
                                      [this](const SFBFace& face) { addFaceItem(face); });
    // take returns null for an unknown id, and deleting null does nothing.
    m_connections << QObject::connect(model, &SFBFacesModel::requestFaceDelete, model,
                                      [this](int faceId) { delete m_items.take(faceId); });
    // Clears the pointer when the model goes first, so later mouse events find no model instead of
    // a dangling one.
    m_connections << QObject::connect(model, &QObject::destroyed, model, [this] {
        closeConnections();
        m_model = nullptr;
        clearItems();
    });
}

void SFBFacesLayer::rebuild() {
    if (!m_model) return;
    // childItems returns a copy of the list, so deleting children during the loop does not disturb
    // it.
    const QList<QGraphicsItem*> children = childItems();
    m_items.clear();
    for (QGraphicsItem* child : children) {
        if (child->scene()) child->scene()->removeItem(child);
        delete child;
    }
    for (const SFBFace& face : m_model->faces()) addFaceItem(face);
}

void SFBFacesLayer::addFaceItem(const SFBFace& face) {
    if (!m_model) return;
    auto* item = new SFBFaceItem(face.id, face.currentFace, this);
    item->setZoom(m_zoom);
    // A second item under the same id replaces the first.
    delete m_items.take(face.id);
    m_items.insert(face.id, item);
    // These connections are not stored in m_connections: Qt removes them when either the item or
    // the model is destroyed.
    QObject::connect(item, &SFBFaceItem::requestEditStart, m_model, &SFBFacesModel::startFaceEdit);
    QObject::connect(item, &SFBFaceItem::requestEyeMove, m_model, &SFBFacesModel::moveEye);
    QObject::connect(item, &SFBFaceItem::requestEditEnd, m_model, &SFBFacesModel::endFaceEdit);
}

void SFBFacesLayer::mousePressEvent(QGraphicsSceneMouseEvent* event) {
    // A result of 0 means the left eye was placed and 1 the right; anything higher means the press
    // was not used. Having no model counts as 2 and takes the same way out.
    const ushort placed = m_model ? m_model->addEye(pixelOf(event->pos())) : ushort(2);
    if (placed > 1) {
        QGraphicsItem::mousePressEvent(event);
        return;
    }
    // Kept for the rest of the gesture, so the following moves drag the eye just placed.
    m_leftEyeDragged = placed == 0;
    event->accept();
}

void SFBFacesLayer::mouseMoveEvent(QGraphicsSceneMouseEvent* event) {
    // The id is asked for on each move, because the layer does not store which face is being
    // added.
    if (m_model)
        m_model->moveEye(m_model->currentlyAddedFaceId(), m_leftEyeDragged, pixelOf(event->pos()));
}

void SFBFacesLayer::mouseReleaseEvent(QGraphicsSceneMouseEvent* event) {
    Q_UNUSED(event)
    if (m_model) m_model->endFaceEdit(m_model->currentlyAddedFaceId());
}
