/*
 * Draws the tiles and the collapsible groups that hold them. A tile paints its own picture, scaled
 * to cover the placeholder, beneath labels, a star button and a loading spinner; all spinners
 * share one clock. Selection and similar states are dynamic properties, so each change is followed
 * by a re-polish that lets style sheets react. Neither widget selects itself on a click: it emits
 * a signal, and its owner calls back with select() or setExpanded().
 */
#include "ThumbnailWidget.h"

#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOption>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

namespace {

// The one clock of every loading animation: it ticks while at least one spinner runs.
class AnimationClock : public QObject {
    Q_OBJECT
public:
    static AnimationClock& instance() {
        static AnimationClock* clock = new AnimationClock(QCoreApplication::instance());
        return *clock;
    }
    // Each acquire() needs one release(). The first user starts the timer and the last one stops
    // it, so an idle program gets no ticks.
    void acquire() {
        if (m_users++ == 0) m_timer.start();
    }
    void release() {
        if (m_users > 0 && --m_users == 0) m_timer.stop();
    }
    int phase() const { return m_phase; }

signals:
    void tick();

private:
    explicit AnimationClock(QObject* parent) : QObject(parent) {
        m_timer.setInterval(80);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            // Twelve steps of 80 ms make one full turn in 960 ms.
            m_phase = (m_phase + 1) % 12;
            emit tick();
        });
    }
    QTimer m_timer;
    int m_users = 0;
    int m_phase = 0;
};

const QSize kPreview(132, 132);

// Rounds halves upwards for negative values too: -2.5 gives -2, where std::round would give -3.
int roundHalfUp(double v) {
    return int(std::floor(v + 0.5));
}

}  // namespace

LoadingAnimation::LoadingAnimation(QWidget* parent) : QWidget(parent) {
    // The spinner lies over the tile, so clicks must pass through it to reach the tile.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(&AnimationClock::instance(), &AnimationClock::tick, this, [this] {
        if (m_running && isVisible()) update();
    });
}

void LoadingAnimation::start() {
    // The guards here and in stop() keep the clock's user count right when a call is repeated.
    if (m_running) return;
    m_running = true;
    AnimationClock::instance().acquire();
    update();
}

void LoadingAnimation::stop() {
    if (!m_running) return;
    m_running = false;
    AnimationClock::instance().release();
}

void LoadingAnimation::paintEvent(QPaintEvent*) {
    if (!m_running) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();
    const int phase = AnimationClock::instance().phase();
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 110));
    painter.drawEllipse(centre, 20, 20);
    for (int i = 0; i < 12; ++i) {
        // Counts the ticks since this spoke was the brightest; adding 12 keeps the value from
        // going negative. At phase 2, spoke 2 has age 0 and alpha 230, spoke 1 has age 1 and alpha
        // 213, and spoke 3 has age 11 and alpha 43, so a fading tail follows the head.
        const int age = (phase - i + 12) % 12;
        QColor colour(255, 255, 255, 230 - age * 17);
        painter.save();
        painter.translate(centre);
        painter.rotate(i * 30.0);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawRoundedRect(QRectF(-1.5, -14, 3, 7), 1.5, 1.5);
        painter.restore();
    }
}

ThumbnailWidget::ThumbnailWidget(QString labelText, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ThumbnailWidget"));
    setAccessibleName(QStringLiteral("thumbnailWidget"));
    resize(144, 134);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAutoFillBackground(false);
    auto* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setSpacing(0);
    grid->setContentsMargins(0, 0, 0, 0);

    // The star, both labels and the placeholder share one grid cell and overlap, so their stacking
    // order matters; setLabelText() raises the star to the top.
    m_star = new QPushButton(this);
    m_star->setObjectName(QStringLiteral("starButton"));
    m_star->setAccessibleName(QStringLiteral("ThumbnailWidget/starButton"));
    m_star->setFixedSize(16, 16);
    QIcon star;
    star.addFile(QStringLiteral(":/Style/Images/star.svg"), QSize(), QIcon::Normal, QIcon::Off);
    star.addFile(QStringLiteral(":/Style/Images/star-click.svg"), QSize(), QIcon::Normal,
                 QIcon::On);
    m_star->setIcon(star);
    m_star->setIconSize(QSize(12, 12));
    m_star->setCheckable(true);
    m_star->setFlat(true);
    grid->addWidget(m_star, 0, 0, 1, 1);

    m_outline = new QLabel(this);
    m_outline->setObjectName(QStringLiteral("outlineLabel"));
    m_outline->setAccessibleName(QStringLiteral("ThumbnailWidget/outlineLabel"));
    m_outline->setFixedSize(132, 32);
    m_outline->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    m_outline->setWordWrap(true);
    grid->addWidget(m_outline, 0, 0, 1, 1);

    m_placeholder = new QLabel(this);
    m_placeholder->setObjectName(QStringLiteral("thumbnailPlaceholder"));
    m_placeholder->setAccessibleName(QStringLiteral("ThumbnailWidget/thumbnailPlaceholder"));
    m_placeholder->setFixedSize(kPreview);
    m_placeholder->setAlignment(Qt::AlignCenter);
    grid->addWidget(m_placeholder, 0, 0, 1, 1);

    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("label"));
    m_label->setAccessibleName(QStringLiteral("ThumbnailWidget/label"));
    m_label->setFixedSize(132, 32);
    m_label->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    m_label->setWordWrap(true);
    grid->addWidget(m_label, 0, 0, 1, 1);

    // Has to follow the creation of the star, the placeholder and both labels, as it uses all
    // four.
    setLabelText(labelText);
    m_loading = new LoadingAnimation(this);
    m_loading->hide();
    // Listens to clicked rather than toggled, so setStarred() from code does not emit favorite.
    connect(m_star, &QPushButton::clicked, this, [this](bool checked) {
        m_star->setChecked(checked);
        emit favorite(checked);
    });
    m_star->hide();
    m_label->hide();
    update();
}

// Also stretches both labels over the whole placeholder, 132 by 132 in place of the 32 high strips
// set at construction, and lets clicks through the outline. Every selection or base change runs it
// again.
void ThumbnailWidget::setLabelText(const QString& text) {
    m_labelText = text;
    const QSize size = m_placeholder->size();
    m_label->setFixedSize(size);
    m_outline->setFixedSize(size);
    m_outline->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_star->raise();
    m_label->setText(text);
}

QString ThumbnailWidget::labelText() const {
    return m_label->text();
}

void ThumbnailWidget::setThumbnail(const QImage& image) {
    // The key identifies the pixel data, so setting the same shared image again costs nothing. An
    // equal picture loaded separately has another key and is taken as new.
    if (image.cacheKey() == m_thumbnail.cacheKey()) return;
    m_thumbnail = image;
    if (image.width() > 0 && image.height() > 0) {
        m_loading->setGeometry(m_placeholder->geometry());
        m_label->setFixedHeight(m_placeholder->height());
        m_outline->setFixedHeight(m_placeholder->height());
    }
    update();
}

void ThumbnailWidget::setLoadingIndicator(bool on) {
    // An unchanged value returns before the label, hidden at construction, is shown.
    if (on == m_loadingIndicator) return;
    m_label->show();
    m_loadingIndicator = on;
    if (on) {
        // The spinner is in no layout, so it has to be placed over the picture by hand.
        m_loading->setGeometry(m_placeholder->geometry());
        m_loading->show();
        m_loading->start();
    } else {
        m_loading->stop();
        m_loading->hide();
    }
    update();
}

void ThumbnailWidget::setStarred(bool starred) {
    m_star->setChecked(starred);
}

bool ThumbnailWidget::isStarred() const {
    return m_star->isChecked();
}

// Style sheet rules that test a dynamic property are not re-evaluated when it changes; the widget
// must be unpolished and polished again.
void ThumbnailWidget::reapplyStyle(QWidget* widget) {
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
}

void ThumbnailWidget::setSelected(bool selected) {
    setProperty("itemSelected", selected);
    reapplyStyle(this);
    reapplyStyle(m_outline);
    setLabelText(m_labelText);
}

void ThumbnailWidget::select() {
    setSelected(true);
}

void ThumbnailWidget::deselect() {
    setSelected(false);
}

void ThumbnailWidget::setBase(bool base) {
    if (isBase() == base) return;
    setProperty("baseItem", base);
    reapplyStyle(this);
    reapplyStyle(m_outline);
    setLabelText(m_labelText);
}

bool ThumbnailWidget::isBase() const {
    return property("baseItem").toBool();
}

// The button is hidden until the pointer enters the tile; null turns the hover behaviour off.
void ThumbnailWidget::setCustomButton(QPushButton* button) {
    m_hoverButton = button;
    if (button) button->hide();
}

void ThumbnailWidget::enterEvent(QEvent* event) {
    if (m_hoverButton) m_hoverButton->show();
    QWidget::enterEvent(event);
}

void ThumbnailWidget::leaveEvent(QEvent* event) {
    if (m_hoverButton) m_hoverButton->hide();
    QWidget::leaveEvent(event);
}

void ThumbnailWidget::mousePressEvent(QMouseEvent* event) {
    // Accepting the press keeps it from the surrounding group, which has its own press handling.
    event->accept();
    emit selected();
}

// Each paint asks for the picture twice, through pictureRect() and for drawing, so the scaled copy
// is cached. It is rebuilt when the image, the placeholder size or the screen ratio changes.
const QPixmap& ThumbnailWidget::scaledPicture() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const qreal r = screen ? screen->devicePixelRatio() : 1.0;
    const QSize size = m_placeholder->size();
    if (m_scaledKey != m_thumbnail.cacheKey() || m_scaledFor != size || m_scaledRatio != r) {
        const QSize target(roundHalfUp(size.width() * r), roundHalfUp(size.height() * r));
        // Scaled in device pixels to cover the whole target, so one side may overhang. At ratio 2
        // the target is 264 by 264, and a 300 by 200 image becomes 396 by 264.
        m_scaled = QPixmap::fromImage(
            m_thumbnail.scaled(target, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
        m_scaled.setDevicePixelRatio(r);
        m_scaledKey = m_thumbnail.cacheKey();
        m_scaledFor = size;
        m_scaledRatio = r;
    }
    return m_scaled;
}

// Centres the picture on the placeholder, in logical pixels. For 396 by 264 device pixels at ratio
// 2, x is (264 - 396) / 2 / 2 = -33 and the size 198 by 132, so 33 pixels overhang on either side.
// An empty image gives a null rectangle.
QRect ThumbnailWidget::pictureRect() const {
    if (m_thumbnail.width() < 1 || m_thumbnail.height() < 1) return QRect();
    // The cast is needed because a const call may refresh the cached pixmap; no other state
    // changes.
    const QPixmap& picture = const_cast<ThumbnailWidget*>(this)->scaledPicture();
    const qreal r = picture.devicePixelRatio();
    const double w = m_placeholder->width(), h = m_placeholder->height();
    const int x = roundHalfUp(std::trunc((w * r - picture.width()) * 0.5) / r);
    const int y = roundHalfUp(std::trunc((h * r - picture.height()) * 0.5) / r);
    return QRect(QPoint(x, y), (QSizeF(picture.size()) / r).toSize());
}

void ThumbnailWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QStyleOption option;
    option.initFrom(this);
    // A plain QWidget subclass with its own paintEvent shows its style sheet background only if it
    // draws this primitive.
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    const QRect target = pictureRect();
    if (target.isNull()) return;
    painter.drawPixmap(target.topLeft(), scaledPicture());
}

// --- ThumbnailGroup

ThumbnailGroup::ThumbnailGroup(QWidget* parent) : QGroupBox(parent) {
    setObjectName(QStringLiteral("ThumbnailGroup"));
    setAccessibleName(QStringLiteral("thumbnailGroup"));
    setTitle(QStringLiteral("GroupBox"));
    resize(400, 300);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    setMinimumSize(0, 0);
    setFlat(true);
    // The check state doubles as the open state: setExpanded() writes it and mousePressEvent()
    // reads it.
    setCheckable(true);
    m_layout = new QVBoxLayout(this);
    m_layout->setObjectName(QStringLiteral("verticalLayout"));
    m_layout->setSpacing(0);
    m_contents = new QFrame(this);
    m_contents->setObjectName(QStringLiteral("contentsFrame"));
    m_contents->setAccessibleName(QStringLiteral("ThumbnailGroup/contentsFrame"));
    m_contents->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::MinimumExpanding);
    m_contents->setFocusPolicy(Qt::NoFocus);
    m_contents->setFrameShape(QFrame::NoFrame);
    m_contents->setFrameShadow(QFrame::Plain);
    m_contents->setLineWidth(0);
    m_grid = new QGridLayout(m_contents);
    m_grid->setObjectName(QStringLiteral("gridLayout"));
    m_grid->setHorizontalSpacing(8);
    m_grid->setVerticalSpacing(16);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_layout->addWidget(m_contents);
    setChecked(false);
    setExpanded(false);
}

void ThumbnailGroup::addPreviewItem(QWidget* item) {
    const int n = m_grid->count();
    m_grid->addWidget(item, n / 2, n % 2);
}

// Closes gaps after a tile is removed. The widgets are collected first, then the layout items are
// deleted, which leaves the widgets alive, and adding them again counts cells from zero.
void ThumbnailGroup::reposition() {
    QList<QWidget*> widgets;
    for (int i = 0; i < m_grid->count(); ++i)
        if (QWidget* widget = m_grid->itemAt(i)->widget()) widgets << widget;
    while (QLayoutItem* item = m_grid->takeAt(0)) delete item;
    for (QWidget* widget : widgets) addPreviewItem(widget);
}

void ThumbnailGroup::setExpanded(bool expanded) {
    m_layout->setContentsMargins(0, expanded ? 15 : 10, 0, 10);
    m_contents->setVisible(expanded);
    setChecked(expanded);
    // An unchecked group box disables its children, so the apply button is enabled again to stay
    // clickable while the group is closed.
    if (m_applyButton) m_applyButton->setEnabled(true);
}

void ThumbnailGroup::reapplyStyle() {
    style()->unpolish(this);
    style()->polish(this);
}

void ThumbnailGroup::setShowTitle(bool show) {
    setProperty("showTitle", show);
    reapplyStyle();
    // Without a title there is nothing to click, and mousePressEvent() ignores the header, so the
    // group is opened.
    if (!show) setExpanded(true);
    if (m_applyButton) m_applyButton->setVisible(show);
    m_showTitle = show;
}

void ThumbnailGroup::setPreInstalled(bool preInstalled) {
    m_preInstalled = preInstalled;
    setProperty("preinstalled", preInstalled);
    reapplyStyle();
}

void ThumbnailGroup::setSelected(bool selected) {
    setProperty("itemSelected", selected);
    reapplyStyle();
}

// Pass true once per group, since each such call creates another button.
void ThumbnailGroup::setIsCategoryItem(bool category) {
    setProperty("categoryItem", category);
    reapplyStyle();
    if (!category) return;
    m_applyButton = new QPushButton(this);
    m_applyButton->setVisible(true);
    // A child added to an unchecked group box starts out disabled, hence the explicit enabling.
    m_applyButton->setEnabled(true);
    m_applyButton->raise();
    m_applyButton->setWhatsThis(QStringLiteral("Apply button"));
    m_applyButton->setToolTip(tr("<p>Click to apply the Scene Detection Preset</p>"));
    m_applyButton->resize(20, 20);
    m_applyButton->setIcon(QIcon(QStringLiteral(":/Style/Images/detect.svg")));
    m_applyButton->setStyleSheet(QStringLiteral("background:transparent"));
    connect(m_applyButton, &QPushButton::clicked, this, &ThumbnailGroup::requestCategoryPreset);
    m_applyButton->setVisible(m_showTitle);
    // The button is outside the layout, so it is placed by hand here and again in resizeEvent().
    // In a group 400 wide it sits at x = 380.
    m_applyButton->move(width() - m_applyButton->width(), 0);
}

// Unlike setExpanded(), this leaves the check state and the margins as they are.
void ThumbnailGroup::toggleGridVisibility(bool visible) {
    m_contents->setVisible(visible);
}

void ThumbnailGroup::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // The top band, up to y = 14 after rounding, acts as the title. The signal carries the wanted
    // state, the opposite of the current one, and the group opens or closes when its owner answers
    // with setExpanded(). Lower presses are accepted without effect.
    if (qRound(event->localPos().y()) <= 14 && m_showTitle) {
        emit expandedChanged(!isChecked());
        emit selected();
    }
    event->accept();
}

void ThumbnailGroup::mouseReleaseEvent(QMouseEvent* event) {
    // Bypasses the group box's own release handling, which can toggle the check mark.
    event->ignore();
}

void ThumbnailGroup::mouseDoubleClickEvent(QMouseEvent* event) {
    // The default handler would treat the second click as another press and undo the first toggle.
    event->ignore();
}

void ThumbnailGroup::resizeEvent(QResizeEvent* event) {
    QGroupBox::resizeEvent(event);
    if (m_applyButton) m_applyButton->move(width() - m_applyButton->width(), 0);
}

#include "ThumbnailWidget.moc"
