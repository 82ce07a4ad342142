/*
 * Runs the looks panel around one LooksModel, whose current look decides what is chosen. The tree
 * and the thumbnails report picks to the model, and its change signal brings the choice back to
 * both selections and sends `changed`. fillParams writes the panel's state into layer 0 of a
 * stack, and readParams takes it from there with the panel's own signals blocked. The tree gets
 * its model, and with it a selection model, only in setOutputLooks. Renames and deletes check the
 * folder and the catalogue before they write, and end in refuse() when they cannot go on.
 */
#include "LooksViewWidget.h"

#include <QAction>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QSet>
#include <QSettings>
#include <QToolButton>
#include <QVBoxLayout>

#include "Environment.h"
#include "FileProblemsNotice.h"
#include "FileUtils.h"
#include "Look.h"
#include "LookFile.h"
#include "LookGroup.h"
#include "LookItemDelegate.h"
#include "LookNamingDialogs.h"
#include "LookRoles.h"
#include "LooksModel.h"
#include "LooksThumbnailCategoryView.h"
#include "ParamFunctions.h"
#include "QLMVParams.h"
#include "QLMVPlatform.h"
#include "SliderWrapper.h"
#include "SpinBoxWrapper.h"
#include "StrengthWidget.h"
#include "ToolHeaderWidget.h"

// Q_INIT_RESOURCE declares a function and cannot be used inside a namespace, so this helper stands
// outside the unnamed one below. The constructor calls it before it opens its style sheet from a
// ":/" path.
static void initLooksResources() {
    Q_INIT_RESOURCE(looks);
    Q_INIT_RESOURCE(scene_images);
    Q_INIT_RESOURCE(presetlibrary);
}

using lookroles::kObjectRole;
using lookroles::lookAt;

namespace {

// The slider and the spin box share the range -100 to 100, so a value copied from one to the other
// in the constructor is not clamped.
void setupRangeSlider(SliderWrapper* slider) {
    slider->setRange(-100, 100);
    slider->setValue(0);
    slider->setOrientation(Qt::Horizontal);
    slider->setFixedWidth(134);
}

void setupRangeSpinBox(SpinBoxWrapper* box) {
    box->setRange(-100, 100);
    box->setValue(0);
    box->setFixedWidth(30);
    box->setFrame(false);
    box->setButtonSymbols(QAbstractSpinBox::NoButtons);
    box->setAlignment(Qt::AlignRight | Qt::AlignTrailing | Qt::AlignVCenter);
    box->setAccelerated(true);
}

}  // namespace

// The selection is read before the base class handles the press, because that handler selects the
// pressed item; read afterwards, a first press would look like a second one and deselect at once.
// Only the selection changes here, not the current index, and onTreeSelectionChanged relies on
// that to clear the look. A press on empty space gives an invalid index, which is never selected.
void DeselectableTreeView::mousePressEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->pos());
    const bool wasSelected = selectionModel() && selectionModel()->isSelected(index);
    QTreeView::mousePressEvent(event);
    if (wasSelected) selectionModel()->select(index, QItemSelectionModel::Deselect);
}

LooksViewWidget::LooksViewWidget(QWidget* parent) : ParameterPanel(parent) {
    initLooksResources();
    setAttribute(Qt::WA_StyledBackground);
    // Creates the controls, which are null until then; everything below uses them.
    buildForm();
    m_model = new LooksModel(this);
    toolHeaderWidget->setTitle(Environment::productProfile().colorGrading ? tr("Color Grading")
                                                                          : tr("Looks"));
    toolHeaderWidget->setHelpUrl(helpUrl(QStringLiteral("tonegroup")));
    setFixedWidth(305);
    setupView(looksTextView);
    looksTextView->hide();
    toolHeaderWidget->setResetParamsButtonVisible(true);
    if (auto* reset = qobject_cast<QAbstractButton*>(toolHeaderWidget->getResetParamsButton()))
        connect(reset, &QAbstractButton::clicked, this,
                &LooksViewWidget::on_resetParamsButton_clicked);
    QFile style(QStringLiteral(":/Style/thumbnail-view-styles.css"));
    if (style.open(QIODevice::ReadOnly)) setStyleSheet(QString::fromUtf8(style.readAll()));
    looksTextView->setStyleSheet(QStringLiteral("font-size: 12px;"));
    thumbnailCategoryView->setModel(m_model);

    setGroupEnabler(toolHeaderWidget->getEnablerButton());
    addEnablerGroup({lookStrength, outLUTSaturationLabel, outLUTSaturationSlider,
                     outLUTSaturationSpinBox, outLUTContrastLabel, outLUTContrastSlider,
                     outLUTContrastSpinBox});

    // Direct, so that the handler runs before setCurrentLook returns. When readParams sets the
    // look, the panel's signals are blocked at that moment and the handler's `changed` is
    // swallowed; a queued call would come after the block is lifted and report an edit nobody
    // made.
    connect(m_model, &LooksModel::currentLookChanged, this, &LooksViewWidget::onCurrentLookChanged,
            Qt::DirectConnection);
    // Of the two connections to the strength control, the direct one below delivers first:
    // strengthChanged goes out while the value is being set, and `changed` follows once the event
    // loop runs.
    connect(
        lookStrength, &StrengthWidget::valueChanged, this,
        [this](int, bool moving) { emit changed(moving); }, Qt::QueuedConnection);
    connect(
        lookStrength, &StrengthWidget::valueChanged, this,
        [this](int value, bool moving) { emit strengthChanged(value, moving); },
        Qt::DirectConnection);
    // Joins one control to its partner in one direction, so each slider and box needs two calls.
    // With the slider moved to 30, the box is set to 30 and `changed` goes out with the slider's
    // own `moving` flag. The signal's class is taken from the pointer type, which lets one lambda
    // serve sliders and spin boxes alike.
    const auto pair = [this](auto* source, auto* target) {
        connect(
            source, &std::remove_pointer_t<decltype(source)>::valueChanged, this,
            [this, target](int value, bool moving) {
                target->setValue(value);
                emit changed(moving);
            },
            Qt::QueuedConnection);
    };
    pair(outLUTSaturationSpinBox, outLUTSaturationSlider);
    pair(outLUTSaturationSlider, outLUTSaturationSpinBox);
    pair(outLUTContrastSpinBox, outLUTContrastSlider);
    pair(outLUTContrastSlider, outLUTContrastSpinBox);
    connect(toolHeaderWidget->getShowButton(), &QToolButton::toggled, this,
            &LooksViewWidget::updateVerticalPolicy);
    connect(toolHeaderWidget->getEnablerButton(), &QAbstractButton::toggled, this,
            [this] { emit changed(false); });
    connect(thumbnailCategoryView, &LooksThumbnailCategoryView::requestRenameLooks, this,
            &LooksViewWidget::renameLooks);
    connect(thumbnailCategoryView, &LooksThumbnailCategoryView::requestDeleteLook, this,
            &LooksViewWidget::removeLooks);
    connect(thumbnailCategoryView, &LooksThumbnailCategoryView::requestFindLook, this,
            &LooksViewWidget::findLooks);

    // The look itself and its strength (a strength control of its own) are set by hand.
    bindings()
        .bind(toolHeaderWidget->getEnablerButton(), &LMVParams::bGroupLooks)
        .bind(outLUTContrastSpinBox, outLUTContrastSlider, &LMVParams::iOutLUTcontrast)
        .bind(outLUTSaturationSpinBox, outLUTSaturationSlider, &LMVParams::iOutLUTsaturation);
    bindings().setDefaults(LMV::DEFAULT_PARAMS);
    lookStrength->setDefault(LMV::DEFAULT_PARAMS.iOutLUTstrength);

    auto* action = new QAction(tr("Looks"), this);
    action->setShortcut(QKeySequence(QStringLiteral("L")));
    action->setShortcutContext(Qt::WindowShortcut);
    setupShowButton(QStringLiteral("ShowLooksPanel"), action, toolHeaderWidget->getShowButton(),
                    true);
    connect(toolHeaderWidget, &ToolHeaderWidget::showButtonToggled, groupBox1,
            &QWidget::setVisible);
    // The connection above reports only later toggles, so the frame takes the button's present
    // state by hand.
    groupBox1->setVisible(toolHeaderWidget->getShowButton()->isChecked());

    if (Environment::productProfile().colorGrading) {
        updateVerticalPolicy();
    } else {
        // Hidden, but still created and bound, so fillParams and readParams need no separate path
        // for a product without color grading.
        for (QWidget* widget : {static_cast<QWidget*>(outLUTSaturationLabel),
                                static_cast<QWidget*>(outLUTSaturationSlider),
                                static_cast<QWidget*>(outLUTSaturationSpinBox),
                                static_cast<QWidget*>(outLUTContrastLabel),
                                static_cast<QWidget*>(outLUTContrastSlider),
                                static_cast<QWidget*>(outLUTContrastSpinBox)})
            widget->hide();
    }
}

// Defined here and not in the header because m_madeFiles owns LookFile objects, and destroying
// them needs the complete type, which the header only declares.
LooksViewWidget::~LooksViewWidget() = default;

void LooksViewWidget::showReadProblems(const QStringList& problems) {
    m_readProblems->setProblems(tr("These look files could not be read, or only in part:"),
                                problems);
}

// Stacks the header, the notice about unreadable files, the frame with the controls and a closing
// line. Only groupBox1 follows the show button, so anything that must stay visible in a folded
// panel, like the notice, has to be a child of the panel itself.
void LooksViewWidget::buildForm() {
    setObjectName(QStringLiteral("LooksViewWidget"));
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    toolHeaderWidget = new ToolHeaderWidget(this);
    toolHeaderWidget->setObjectName(QStringLiteral("toolHeaderWidget"));
    layout->addWidget(toolHeaderWidget);
    m_readProblems = new FileProblemsNotice(this);
    layout->addWidget(m_readProblems);

    groupBox1 = new QFrame(this);
    groupBox1->setObjectName(QStringLiteral("groupBox1"));
    auto* frame = new QVBoxLayout(groupBox1);
    frame->setContentsMargins(8, 4, 8, 4);
    frame->setSpacing(4);
    lookStrength = new StrengthWidget(groupBox1);
    lookStrength->setObjectName(QStringLiteral("lookStrength"));
    lookStrength->setLabel(tr("Strength"));
    lookStrength->setMinimumHeight(40);
    // Starts disabled, as do the rows below; readParams decides from the stack whether the
    // controls can be used.
    lookStrength->setEnabled(false);
    frame->addWidget(lookStrength);

    auto* sub = new QFrame(groupBox1);
    sub->setObjectName(QStringLiteral("frame"));
    sub->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto* rows = new QVBoxLayout(sub);
    rows->setContentsMargins(0, 0, 0, 0);
    // Takes the member pointers by reference, so a call both creates the three widgets and fills
    // in the members that the constructor connects and binds later.
    const auto row = [this, sub, rows](QLabel*& label, const QString& text, const char* labelName,
                                       SliderWrapper*& slider, const char* sliderName,
                                       SpinBoxWrapper*& box, const char* boxName) {
        auto* line = new QHBoxLayout;
        label = new QLabel(text, sub);
        label->setObjectName(QLatin1String(labelName));
        slider = new SliderWrapper(sub);
        slider->setObjectName(QLatin1String(sliderName));
        setupRangeSlider(slider);
        box = new SpinBoxWrapper(sub);
        box->setObjectName(QLatin1String(boxName));
        setupRangeSpinBox(box);
        for (QWidget* w : {static_cast<QWidget*>(label), static_cast<QWidget*>(slider),
                           static_cast<QWidget*>(box)}) {
            w->setEnabled(false);
            line->addWidget(w);
        }
        rows->addLayout(line);
    };
    row(outLUTSaturationLabel, tr("Saturation"), "outLUTSaturationLabel", outLUTSaturationSlider,
        "outLUTSaturationSlider", outLUTSaturationSpinBox, "outLUTSaturationSpinBox");
    row(outLUTContrastLabel, tr("Contrast"), "outLUTContrastLabel", outLUTContrastSlider,
        "outLUTContrastSlider", outLUTContrastSpinBox, "outLUTContrastSpinBox");
    frame->addWidget(sub);

    looksTextView = new DeselectableTreeView(groupBox1);
    looksTextView->setObjectName(QStringLiteral("looksTextView"));
    looksTextView->setHeaderHidden(true);
    frame->addWidget(looksTextView);
    thumbnailCategoryView = new LooksThumbnailCategoryView(groupBox1);
    thumbnailCategoryView->setObjectName(QStringLiteral("thumbnailCategoryView"));
    thumbnailCategoryView->setFixedHeight(600);
    frame->addWidget(thumbnailCategoryView);
    frame->addStretch(1);
    layout->addWidget(groupBox1);

    line = new QFrame(this);
    line->setObjectName(QStringLiteral("line"));
    line->setFixedSize(288, 2);
    line->setStyleSheet(QStringLiteral("border: 0.5px solid #34363C"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    layout->addWidget(line, 0, Qt::AlignHCenter);
}

// Editing in place is off because a rename has to go through renameLooks, which also saves the
// catalogue. Single selection matters to onTreeSelectionChanged, which looks at the current index
// alone.
void LooksViewWidget::setupView(QTreeView* view) {
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setIconSize(QSize(0, 0));
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setSelectionBehavior(QAbstractItemView::SelectItems);
}

int LooksViewWidget::strength() const {
    return lookStrength->value();
}

void LooksViewWidget::setOutputLooks(QList<LookGroup*> groups) {
    looksTextView->setItemDelegate(new LookItemDelegate(looksTextView));
    m_model->setGroups(groups);
    // Setting a model gives the tree a new selection model, so this comes before the connections
    // below and is skipped when the model is already in place.
    if (looksTextView->model() != m_model) looksTextView->setModel(m_model);
    // On a repeated call the selection model is the same one, and UniqueConnection keeps the
    // handlers from running twice for one pick.
    connect(looksTextView->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &LooksViewWidget::onTreeCurrentChanged, Qt::UniqueConnection);
    connect(looksTextView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &LooksViewWidget::onTreeSelectionChanged, Qt::UniqueConnection);
    const QString wanted =
        QSettings()
            .value(QStringLiteral("expandedLookGroup"), QStringLiteral("My Looks"))
            .toString();
    bool matched = false;
    for (LookGroup* group : groups) {
        if (group->name(QString()) == wanted) {
            group->expand();
            matched = true;
        } else {
            group->collapse();
        }
    }
    // Keeps one group open when the stored name fits none: with groups A, B and C and a stored
    // "D", the loop collapses all three and C is opened here. The fallback is the last group of
    // the model, not of the argument.
    if (!matched && !m_model->groups().isEmpty()) m_model->groups().last()->expand();
}

// A group row can become current in the tree but is no look, so it leaves the model alone. An
// invalid index carries no group either and is passed on, which clears the current look.
void LooksViewWidget::onTreeCurrentChanged(const QModelIndex& current, const QModelIndex&) {
    if (current.data(kObjectRole).userType() == qMetaTypeId<LookGroup*>()) return;
    m_model->setCurrentLook(current);
}

// Handles presses that leave the current index where it is, for which currentChanged is not sent.
// Pressing the selected look deselects it, `deselected` holds the current index and the model's
// look is cleared; pressing it again puts it into `selected` and sets it once more.
void LooksViewWidget::onTreeSelectionChanged(const QItemSelection& selected,
                                             const QItemSelection& deselected) {
    const QModelIndex current = looksTextView->selectionModel()->currentIndex();
    if (selected.contains(current)) m_model->setCurrentLook(current);
    if (deselected.contains(current)) m_model->setCurrentLook(QModelIndex());
}

// Choosing a look also checks the enabler, because fillParams turns the look on only with both.
// Clearing the look changes neither the enabler nor the reset button.
void LooksViewWidget::onCurrentLookChanged() {
    if (m_model->currentLook().isValid()) {
        if (QAbstractButton* enabler = toolHeaderWidget->getEnablerButton())
            enabler->setChecked(true);
        toolHeaderWidget->getResetParamsButton()->setEnabled(true);
    }
    changeCurrentLook();
}

void LooksViewWidget::changeCurrentLook() {
    if (!m_model) return;
    const QModelIndex current = m_model->currentLook();
    QItemSelectionModel* models[] = {looksTextView->selectionModel(),
                                     thumbnailCategoryView->selectionModel()};
    for (QItemSelectionModel* selection : models) {
        // The tree has no selection model until setOutputLooks has given it a model.
        if (!selection) continue;
        if (current.isValid()) {
            selection->setCurrentIndex(
                current, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Current);
        } else {
            // With no look to show, only rows that have a parent, the looks, are deselected, and a
            // selected group stays. selectedIndexes() returns a list of its own, so deselecting
            // inside the loop does not disturb it.
            for (const QModelIndex& index : selection->selectedIndexes())
                if (index.parent().isValid())
                    selection->select(index, QItemSelectionModel::Deselect);
        }
    }
    emit changed(false);
}

void LooksViewWidget::setStrength(int value, bool moving) {
    lookStrength->setValue(value);
    // Sent at once with the caller's `moving` flag, whereas the control's own valueChanged reaches
    // `changed` only through the event loop.
    emit changed(moving);
}

void LooksViewWidget::fillParams(QLMVParams* stack) {
    if (!stack || !stack->params) return;
    LMVParams& layer = stack->params[0];
    const bool enabled = toolHeaderWidget->getEnablerButton()->isChecked();
    const QModelIndex current = m_model->currentLook();
    bindings().fill(layer);
    // The switch needs both a look and a checked enabler, but the GUID below is written whenever a
    // look is current. With a look picked and the enabler off, the layer holds boutLUT false and
    // the look's GUID, so readParams can still find the look again.
    layer.boutLUT = current.isValid() && enabled;
    // Cleared first, so a layer that held another look does not keep its GUID when nothing is
    // current.
    layer.outLUT = zeroGuid();
    if (Look* look = current.isValid() ? lookAt(current) : nullptr)
        layer.outLUT = guidFromString(look->guid().toUtf8().toStdString());
    layer.iOutLUTstrength = lookStrength->value();
}

void LooksViewWidget::readParams(const QLMVParams* stack) {
    // Showing a stack is not an edit, so the panel stays silent meanwhile. Only its own signals
    // are blocked: the model still reports a new look, and both selections follow it. The earlier
    // state is put back at each exit, not plain false, so a caller that had blocked the signals
    // itself keeps them blocked.
    const bool wasBlocked = blockSignals(true);
    if (!stack || !stack->params || !m_model) {
        lookStrength->setEnabled(false);
        blockSignals(wasBlocked);
        return;
    }
    const LMVParams& layer = stack->params[0];
    const QModelIndex cur = m_model->currentLook();
    const bool hasLook = !isZeroGuid(layer.outLUT);
    lookStrength->setValue(layer.iOutLUTstrength);
    bindings().read(layer);
    // A stack without a look leaves the model's current look alone, which is why the reset handler
    // clears it itself.
    if (hasLook) {
        const QList<QModelIndex> list =
            m_model->indexForGuid(QString::fromStdString(stringFromGuid(layer.outLUT)));
        // A GUID can stand at several places in the model. Say it is found at P and Q, in that
        // order: with nothing current P is chosen, with P or Q current nothing moves, so the
        // user's pick does not jump, and with another look current Q is chosen. A GUID that is not
        // found changes nothing.
        if (!cur.isValid()) {
            if (!list.isEmpty()) m_model->setCurrentLook(list.first());
        } else if (!list.contains(cur) && !list.isEmpty() && list.last().isValid()) {
            m_model->setCurrentLook(list.last());
        }
    }
    // The controls follow the look that is current once the stack's look has been found.
    const bool enabled = Environment::productProfile().colorGrading
                             ? bool(layer.bGroupLooks)
                             : m_model->currentLook().isValid() && hasLook;
    // With color grading the group flag alone decides, even without a look. Otherwise the stack
    // must name a look and the model must have a current one.
    for (QWidget* w :
         {static_cast<QWidget*>(lookStrength), static_cast<QWidget*>(outLUTContrastSpinBox),
          static_cast<QWidget*>(outLUTContrastSlider),
          static_cast<QWidget*>(outLUTSaturationSpinBox),
          static_cast<QWidget*>(outLUTSaturationSlider)})
        w->setEnabled(enabled);
    blockSignals(wasBlocked);
}

void LooksViewWidget::on_resetParamsButton_clicked() {
    QAbstractButton* enabler = toolHeaderWidget->getEnablerButton();
    // Noted before the defaults are read, because the enabler is bound to bGroupLooks and
    // readParams would overwrite it; a reset is meant to leave the switch as the user had it.
    const bool wasChecked = enabler->isChecked();
    QLMVParams defaults(4);
    readParams(&defaults);
    const QModelIndex current = m_model->currentLook();
    if (current.isValid()) {
        // `current` keeps the old look for both rounds, although the tree's round may already have
        // cleared it in the model.
        for (QItemSelectionModel* selection :
             {looksTextView->selectionModel(), thumbnailCategoryView->selectionModel()})
            if (selection)
                selection->setCurrentIndex(
                    current, QItemSelectionModel::Clear | QItemSelectionModel::Deselect);
        // The hidden tree's handler clears the model's look when the tree had it selected; a
        // look picked in the thumbnails alone is cleared here.
        if (m_model->currentLook().isValid()) m_model->setCurrentLook(QModelIndex());
    }
    enabler->setChecked(wasChecked);
    // readParams was silent, so the default values are announced here even when no look was
    // current and the enabler did not move.
    emit changed(false);
    toolHeaderWidget->resetButtonsVisibility();
}

// Rendering waits until the thumbnails can be seen. A new request replaces the waiting one: if
// photograph A and then B arrive while the view is hidden, only B is processed when it is shown.
// The platform pointer is kept until then, so it must stay valid that long.
void LooksViewWidget::startThumbnailsProcessing(const QString& path, QLMVPlatform* platform) {
    if (thumbnailCategoryView->isVisible()) {
        m_model->startThumbnailsProcessing(path, platform);
        return;
    }
    disconnect(m_deferredStart);
    m_deferredStart =
        connect(thumbnailCategoryView, &ThumbnailCategoryView::shown, this, [this, path, platform] {
            // Makes the start happen once; without it each later showing of the view would process
            // the same path again.
            disconnect(m_deferredStart);
            m_model->startThumbnailsProcessing(path, platform);
        });
}

void LooksViewWidget::refreshExpandedState() {
    updateVerticalPolicy();
}

void LooksViewWidget::updateVerticalPolicy() {
    // Changes a copy and sets it back, so the horizontal policy is kept.
    QSizePolicy policy = sizePolicy();
    policy.setVerticalPolicy(toolHeaderWidget->getShowButton()->isChecked() ? QSizePolicy::Expanding
                                                                            : QSizePolicy::Fixed);
    setSizePolicy(policy);
}

void LooksViewWidget::pressOnKeyboard() {
    toolHeaderWidget->toggleShowButton();
}

QString LooksViewWidget::outputFolder() {
    // No separator is put in between: "/x/Looks/" gives "/x/Looks/Output".
    return Environment::looksLocation() + QStringLiteral("Output");
}

bool LooksViewWidget::liesInOutput(const QString& folder) {
    return FileUtils::directoryContains(outputFolder(), folder);
}

QString LooksViewWidget::askNewName(Look* look) {
    LookConfirmationDialog dialog(look, true, this);
    // The result of exec() is not looked at; a cancelled dialog shows only as an empty name, which
    // renameLooks takes as no rename.
    dialog.exec();
    return dialog.getName();
}

int LooksViewWidget::askCollision(Look* look, LookGroup* group, QString& name) {
    LookNameCollisionDialog dialog(look, group, this, name);
    const int result = dialog.exec();
    // Written back whatever the answer was, so the caller has to check the result before it uses
    // the name.
    name = dialog.newName();
    return result;
}

// open() returns at once, so the caller goes on while the box is still showing, and the box
// deletes itself when closed. Callers write `return refuse(...)` to leave in the same step.
void LooksViewWidget::refuse(const QString& text) {
    m_lastRefusal = text;
    qWarning().noquote() << text;
    auto* box = new QMessageBox(QMessageBox::Warning, toolHeaderWidget->title(), text,
                                QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

// Works in three stages: settle the name with the user, make sure the catalogue may be written,
// then change the look, save, and only after that touch the item and the tile. Every refusal
// before the save leaves the look as it was, and a failed save puts its names back. A cancelled or
// unchanged name ends quietly, with lastRefusal() empty.
void LooksViewWidget::renameLooks(Look* look, QPersistentModelIndex persistentIndex) {
    if (!look || !look->group()) return;
    m_lastRefusal.clear();
    QString newName = askNewName(look);
    LookGroup* group = look->group();
    if (newName.isEmpty() || newName == look->name(QString())) return;
    if (!isSinglePathComponent(newName) || newName == QLatin1String(".."))
        return refuse(tr("The name \"%1\" cannot be used for a look.").arg(newName));
    for (Look* other : group->looks()) {
        if (other == look || other->name(QString()) != newName) continue;
        // The dialog may replace newName through the reference. Any answer but 2, or an empty
        // name, ends the rename without a message.
        if (askCollision(other, group, newName) != 2 || newName.isEmpty()) return;
        if (!isSinglePathComponent(newName))
            return refuse(tr("The name \"%1\" cannot be used for a look.").arg(newName));
    }
    // A group may have no catalogue; the path is then that of a localize.xml in its folder, and
    // the file is made further down.
    LookFile* catalogue = group->lookFile();
    const QString cataloguePath =
        catalogue ? catalogue->filePath()
                  : QDir(group->folder()).filePath(QStringLiteral("localize.xml"));
    if (!liesInOutput(QFileInfo(cataloguePath).absolutePath()))
        return refuse(tr("\"%1\" is not one of your looks, so it cannot be renamed.")
                          .arg(look->name(QString())));
    if (catalogue && !catalogue->readError().isEmpty())
        return refuse(tr("The look could not be renamed: the catalogue %1 could be read only in "
                         "part (%2), and writing it would lose the rest.")
                          .arg(cataloguePath, catalogue->readError()));
    std::unique_ptr<LookFile> made;
    if (!catalogue) {
        // This group has no catalogue object for the file on disk, so it is left alone rather than
        // overwritten.
        if (QFileInfo::exists(cataloguePath))
            return refuse(tr("The looks folder already holds a catalogue: %1").arg(cataloguePath));
        made = std::make_unique<LookFile>();
        made->setFilePath(cataloguePath);
        made->addGroup(group);
        catalogue = made.get();
    }
    // The names in all languages are kept, so that after a failed save the look in memory again
    // matches the file.
    const QMap<QString, QString> oldNames = look->names();
    look->setName(newName, QStringLiteral("user"));
    // A name in the interface language would hide the user's name.
    if (look->name(QString()) != newName) look->setName(newName);
    if (!catalogue->save(cataloguePath)) {
        look->setNames(oldNames);
        return refuse(
            tr("The look could not be renamed: %1 cannot be written.").arg(cataloguePath));
    }
    // The group only gets a plain pointer, and m_madeFiles owns the new file for as long as the
    // panel lives. Before a successful save `made` is the sole owner, so a refusal above frees it
    // on return.
    if (made) {
        group->setLookFile(made.get());
        m_madeFiles.push_back(std::move(made));
    }
    // For an index that is no longer valid the row is -1, no item is found and the step is
    // skipped. The item keeps the name in three roles, and all of them have to change together;
    // the tile has a label of its own and is renamed separately.
    if (QStandardItem* item = m_model->itemFromIndex(
            m_model->index(persistentIndex.row(), 0, persistentIndex.parent()))) {
        item->setText(newName);
        item->setData(newName, Qt::UserRole);
        item->setData(newName, Qt::ToolTipRole);
    }
    thumbnailCategoryView->renameThumbnailWidget(newName, look, persistentIndex);
}

// The catalogue entry goes first, then the file, and the look leaves its group last. Because the
// group still holds the look until then, a plain save can write the entry back if the file cannot
// be removed. A look without a file loses just its entry, and in a group without a catalogue just
// the file and the look go.
void LooksViewWidget::removeLooks(Look* look, QPersistentModelIndex persistentIndex) {
    if (!look || !look->group()) return;
    m_lastRefusal.clear();
    LookGroup* group = look->group();
    const QString path = look->filePathinGroup();
    const QFileInfo file(path);
    // An empty file name is tested on its own, since the path could then mean the folder, which
    // exists.
    const bool fileExists = !look->fileName().isEmpty() && file.exists();
    // The canonical path follows symbolic links, so a link in the output folder is judged by where
    // its target lies. It is empty for a missing file, hence the test of fileExists first.
    if (fileExists && !liesInOutput(QFileInfo(file.canonicalFilePath()).absolutePath()))
        return refuse(tr("\"%1\" is not one of your looks, so it cannot be deleted.")
                          .arg(look->name(QString())));
    LookFile* catalogue = group->lookFile();
    if (catalogue) {
        if (!liesInOutput(QFileInfo(catalogue->filePath()).absolutePath()))
            return refuse(tr("\"%1\" is not one of your looks, so it cannot be deleted.")
                              .arg(look->name(QString())));
        if (!catalogue->readError().isEmpty())
            return refuse(tr("The look could not be deleted: the catalogue %1 could be read only "
                             "in part (%2), and writing it would lose the rest.")
                              .arg(catalogue->filePath(), catalogue->readError()));
        if (!catalogue->saveWithout(catalogue->filePath(), look))
            return refuse(tr("The look could not be deleted: %1 cannot be written.")
                              .arg(catalogue->filePath()));
    }
    if (fileExists && !QFile::remove(path)) {
        qDebug() << "Look delete failed";
        // Saves the whole group again, which restores the entry that saveWithout has just left
        // out.
        if (catalogue) catalogue->save(catalogue->filePath());
        return refuse(tr("The look could not be deleted: %1 cannot be removed.").arg(path));
    }
    group->removeLook(m_model->index(persistentIndex.row(), 0, persistentIndex.parent()));
}

void LooksViewWidget::findLooks(Look* look, QPersistentModelIndex) {
    // Not limited to the output folder, as nothing is written.
    if (look) Environment::revealFileInNativeFileManager(look->filePathinGroup());
}

// Names are compared without their last extension, so files of different types collide as well.
// With "a.xml" and "a_2.png" in the folder, "x/a.cube" is cut to "a.cube"; "a" and "a_2" are
// taken, and the result is "a_3.cube". A missing or empty folder gives the bare name back. Nothing
// is created, so the name is free only until someone else uses it.
QString LooksViewWidget::getUniqueFilename(const QString& dir, const QString& fileName) {
    const auto stem = [](const QString& name) {
        const int dot = name.lastIndexOf(QLatin1Char('.'));
        return dot < 0 ? name : name.left(dot);
    };
    const QString bare = QFileInfo(fileName).fileName();
    const int dot = bare.lastIndexOf(QLatin1Char('.'));
    const QString base = stem(bare);
    const QString suffix = dot < 0 ? QString() : bare.mid(dot + 1);
    QSet<QString> taken;
    for (const QString& entry : QDir(dir).entryList(QDir::Files, QDir::NoSort))
        taken.insert(stem(entry));
    QString result = bare;
    // Counting starts at 2, the first file being the one without a number, and it ends because the
    // set of taken names is finite.
    for (int n = 2; taken.contains(stem(result)); ++n)
        result = QStringLiteral("%1_%2").arg(base).arg(n) + QLatin1Char('.') + suffix;
    return result;
}
