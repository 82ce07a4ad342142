// The job dialog's form: layout, fixed sizes, accessible names, tab order and the form's own
// connections.
#include "JobDialogForm.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpacerItem>
#include <QSpinBox>
#include <algorithm>

#include "CustomPresetGroupComboBox.h"

namespace Ui {

namespace {

// Creates a W as a child of parent, which then owns and deletes it, so nothing here calls delete.
// The object name is more than a label for debugging: setupUi later builds accessible names from
// it, so the string passed in should stay equal to the member's name.
template <class W>
W* make(QWidget* parent, const char* name) {
    W* w = new W(parent);
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// Pins the height only; the layout is still free to stretch the widget sideways.
void fixHeight(QWidget* w, int height) {
    w->setMinimumHeight(height);
    w->setMaximumHeight(height);
}

// Pins the width only. fitLabelColumn calls it again with a new width, which works because both
// bounds are overwritten, whatever they were before.
void fixWidth(QWidget* w, int width) {
    w->setMinimumWidth(width);
    w->setMaximumWidth(width);
}

// The least width of the top box's label column.
const int kLabelColumn = 92;

// A lower group box: a fixed spacer as wide as the top box's labels lines its grid up with them.
QGridLayout* lowerGroupLayout(QGroupBox* box, QHBoxLayout*& row, const char* rowName,
                              const char* gridName, int vertical) {
    // The row becomes the box's own layout, and the reference parameter hands it back to the
    // caller's member, because fitLabelColumn needs it later to resize the spacer.
    row = new QHBoxLayout(box);
    row->setObjectName(QString::fromLatin1(rowName));
    row->setSpacing(0);
    row->setContentsMargins(0, 12, 0, 0);
    // This spacer has to stay the first item of the row: fitLabelColumn looks for it at index 0.
    // With zero spacing and a zero left margin, the grid starts exactly kLabelColumn pixels in,
    // where the top box's second column starts too.
    row->addItem(new QSpacerItem(kLabelColumn, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    // Created without a parent; addLayout below makes it a child of the row. Widgets put in the
    // grid still need the group box as their parent, which the callers pass to make.
    auto* grid = new QGridLayout();
    grid->setObjectName(QString::fromLatin1(gridName));
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(vertical);
    row->addLayout(grid);
    return grid;
}

}  // namespace

// Builds the whole widget tree on an empty dialog, to be called once per dialog since a widget
// takes only one top-level layout. The order matters: widgets and layouts first, then accessible
// names and tab order, then the texts, which also measure the labels, and last the connections.
// Because the connections come last, no initial setChecked or setText reaches them, so starting
// enabled states that depend on a choice are set by hand.
void JobDialog::setupUi(QDialog* dialog) {
    // A name the caller has already given is kept. The accessible names do not depend on it; they
    // use a fixed prefix.
    if (dialog->objectName().isEmpty()) dialog->setObjectName(QStringLiteral("JobDialog"));
    dialog->setAccessibleName(QStringLiteral("jobDialog"));
    dialog->resize(650, 650);
    // Minimum and maximum width are both 650, so the user can change only the height, from 650 to
    // 950.
    dialog->setMinimumSize(650, 650);
    dialog->setMaximumSize(650, 950);
    dialog->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);

    // The outer grid has four columns. The group boxes span all of them, while the two buttons
    // take columns 2 and 3 of the last row. Row numbers have gaps (0, then 6 to 11); rows without
    // items take no space.
    gridLayout_5 = new QGridLayout(dialog);
    gridLayout_5->setObjectName(QStringLiteral("gridLayout_5"));

    // The source folder, subfolders and preset.
    groupBox_top = make<QGroupBox>(dialog, "groupBox_top");
    groupBox_top->setFlat(false);
    groupBox_top->setMinimumHeight(130);
    gridLayout_6 = new QGridLayout(groupBox_top);
    gridLayout_6->setObjectName(QStringLiteral("gridLayout_6"));
    // Zero horizontal spacing and zero margins put column 1 exactly one label width from the box's
    // left edge. The lower boxes copy that offset with a spacer, so a gap added here would break
    // the alignment.
    gridLayout_6->setHorizontalSpacing(0);
    gridLayout_6->setVerticalSpacing(12);
    gridLayout_6->setContentsMargins(0, 0, 0, 0);
    sourceFolderLabel = make<QLabel>(groupBox_top, "sourceFolderLabel");
    // Only the width is fixed, so the row's height follows the line edit and the button beside it.
    fixWidth(sourceFolderLabel, kLabelColumn);
    gridLayout_6->addWidget(sourceFolderLabel, 0, 0);
    sourceFolderLineEdit = make<QLineEdit>(groupBox_top, "sourceFolderLineEdit");
    sourceFolderLineEdit->setMinimumHeight(22);
    gridLayout_6->addWidget(sourceFolderLineEdit, 0, 1);
    chooseSourceFolderButton = make<QPushButton>(groupBox_top, "chooseSourceFolderButton");
    gridLayout_6->addWidget(chooseSourceFolderButton, 0, 2);
    // Both subfolder boxes share one cell that spans the field and button columns, so their widths
    // do not affect the column widths of the rows above and below.
    horizontalLayout_7 = new QHBoxLayout();
    horizontalLayout_7->setObjectName(QStringLiteral("horizontalLayout_7"));
    horizontalLayout_7->setSpacing(0);
    includeSubfoldersCheckBox = make<QCheckBox>(groupBox_top, "includeSubfoldersCheckBox");
    fixHeight(includeSubfoldersCheckBox, 24);
    horizontalLayout_7->addWidget(includeSubfoldersCheckBox);
    includeAllSubfoldersCheckBox = make<QCheckBox>(groupBox_top, "includeAllSubfoldersCheckBox");
    fixHeight(includeAllSubfoldersCheckBox, 24);
    horizontalLayout_7->addWidget(includeAllSubfoldersCheckBox);
    gridLayout_6->addLayout(horizontalLayout_7, 2, 1, 1, 2);
    calcBGCheckBox = make<QCheckBox>(groupBox_top, "calcBGCheckBox");
    gridLayout_6->addWidget(calcBGCheckBox, 5, 1);
    BGBalWarningLabel = make<QLabel>(groupBox_top, "BGBalWarningLabel");
    BGBalWarningLabel->setWordWrap(true);
    // Indents the text so that it sits beneath the check box's caption rather than its indicator.
    BGBalWarningLabel->setIndent(16);
    // A link in the label's text is opened by Qt itself, and linkActivated is not emitted for it.
    BGBalWarningLabel->setOpenExternalLinks(true);
    gridLayout_6->addWidget(BGBalWarningLabel, 6, 1);
    presetGroupLabel = make<QLabel>(groupBox_top, "presetGroupLabel");
    // The height of 24 matches the combo box in the same row, so the text and the box line up. The
    // width is provisional, as fitLabelColumn may widen it.
    presetGroupLabel->setFixedSize(kLabelColumn, 24);
    gridLayout_6->addWidget(presetGroupLabel, 8, 0);
    presetGroupComboBox = make<CustomPresetGroupComboBox>(groupBox_top, "presetGroupComboBox");
    fixHeight(presetGroupComboBox, 24);
    gridLayout_6->addWidget(presetGroupComboBox, 8, 1);
    presetLabel = make<QLabel>(groupBox_top, "presetLabel");
    presetLabel->setFixedSize(kLabelColumn, 24);
    gridLayout_6->addWidget(presetLabel, 9, 0);
    presetComboBox = make<QComboBox>(groupBox_top, "presetComboBox");
    fixHeight(presetComboBox, 24);
    gridLayout_6->addWidget(presetComboBox, 9, 1);
    gridLayout_5->addWidget(groupBox_top, 0, 0, 1, 4);
    gridLayout_5->addItem(new QSpacerItem(20, 2, QSizePolicy::Minimum, QSizePolicy::Fixed), 6, 1);

    // Output files.
    groupBox = make<QGroupBox>(dialog, "groupBox");
    gridLayout_2 =
        lowerGroupLayout(groupBox, horizontalLayout, "horizontalLayout", "gridLayout_2", 12);
    // A button group has no geometry and is in no layout; it only keeps its buttons exclusive. The
    // dialog is its parent and so deletes it.
    outputFilesRadioButtons = new QButtonGroup(dialog);
    outputFilesRadioButtons->setObjectName(QStringLiteral("outputFilesRadioButtons"));
    outSpecifyFolderRadioButton = make<QRadioButton>(groupBox, "outSpecifyFolderRadioButton");
    // The starting choice. It goes with the enabled states below: the folder button and the folder
    // list are left enabled, and the relative path field is disabled.
    outSpecifyFolderRadioButton->setChecked(true);
    gridLayout_2->addWidget(outSpecifyFolderRadioButton, 0, 0, 1, 3);
    chooseOutputFolderButton = make<QPushButton>(groupBox, "chooseOutputFolderButton");
    chooseOutputFolderButton->setStyleSheet(QStringLiteral("margin-left:16px;"));
    gridLayout_2->addWidget(chooseOutputFolderButton, 1, 0);
    lastOutputFoldersComboBox = make<QComboBox>(groupBox, "lastOutputFoldersComboBox");
    lastOutputFoldersComboBox->setMinimumHeight(22);
    gridLayout_2->addWidget(lastOutputFoldersComboBox, 1, 1, 1, 2);
    outRelativeFolderRadioButton = make<QRadioButton>(groupBox, "outRelativeFolderRadioButton");
    gridLayout_2->addWidget(outRelativeFolderRadioButton, 2, 0, 1, 2);
    errorOutRelativePathLabel = make<QLabel>(groupBox, "errorOutRelativePathLabel");
    gridLayout_2->addWidget(errorOutRelativePathLabel, 2, 2);
    outputFolderLineEdit = make<QLineEdit>(groupBox, "outputFolderLineEdit");
    // Matches the unchecked outRelativeFolderRadioButton. The connection made later reacts only to
    // a change, so it would not disable the field at the start.
    outputFolderLineEdit->setEnabled(false);
    outputFolderLineEdit->setStyleSheet(QStringLiteral("margin-left:16px;"));
    gridLayout_2->addWidget(outputFolderLineEdit, 3, 0, 1, 3);
    outOverwriteRadioButton = make<QRadioButton>(groupBox, "outOverwriteRadioButton");
    gridLayout_2->addWidget(outOverwriteRadioButton, 4, 0, 1, 2);
    for (QRadioButton* b :
         {outSpecifyFolderRadioButton, outRelativeFolderRadioButton, outOverwriteRadioButton})
        outputFilesRadioButtons->addButton(b);
    // The casts are needed because a braced list in a range-based for must have a single element
    // type. lastOutputFoldersComboBox is not in this list and keeps only its minimum height of 22.
    for (QWidget* w : {static_cast<QWidget*>(outSpecifyFolderRadioButton),
                       static_cast<QWidget*>(chooseOutputFolderButton),
                       static_cast<QWidget*>(outRelativeFolderRadioButton),
                       static_cast<QWidget*>(outputFolderLineEdit),
                       static_cast<QWidget*>(outOverwriteRadioButton)})
        fixHeight(w, 24);
    gridLayout_5->addWidget(groupBox, 7, 0, 1, 4);
    gridLayout_5->addItem(new QSpacerItem(20, 6, QSizePolicy::Minimum, QSizePolicy::Fixed), 8, 1);

    // Original files.
    originalFilesGroupBox = make<QGroupBox>(dialog, "originalFilesGroupBox");
    gridLayout_3 = lowerGroupLayout(originalFilesGroupBox, horizontalLayout_2, "horizontalLayout_2",
                                    "gridLayout_3", 12);
    originalFilesRadioButtons = new QButtonGroup(dialog);
    originalFilesRadioButtons->setObjectName(QStringLiteral("originalFilesRadioButtons"));
    origSpecifyFolderRadioButton =
        make<QRadioButton>(originalFilesGroupBox, "origSpecifyFolderRadioButton");
    gridLayout_3->addWidget(origSpecifyFolderRadioButton, 0, 0, 1, 2);
    chooseOriginalFolderButton =
        make<QPushButton>(originalFilesGroupBox, "chooseOriginalFolderButton");
    // Disabled to agree with the starting choice, origLeaveRadioButton, which needs no folder. The
    // same holds for the folder list and the relative path field below.
    chooseOriginalFolderButton->setEnabled(false);
    chooseOriginalFolderButton->setStyleSheet(QStringLiteral("margin-left:16px;"));
    gridLayout_3->addWidget(chooseOriginalFolderButton, 1, 0);
    lastOriginalFoldersComboBox =
        make<QComboBox>(originalFilesGroupBox, "lastOriginalFoldersComboBox");
    lastOriginalFoldersComboBox->setEnabled(false);
    gridLayout_3->addWidget(lastOriginalFoldersComboBox, 1, 1, 1, 2);
    origRelativeFolderRadioButton =
        make<QRadioButton>(originalFilesGroupBox, "origRelativeFolderRadioButton");
    gridLayout_3->addWidget(origRelativeFolderRadioButton, 2, 0, 1, 2);
    errorOrigRelativePathLabel = make<QLabel>(originalFilesGroupBox, "errorOrigRelativePathLabel");
    gridLayout_3->addWidget(errorOrigRelativePathLabel, 2, 2);
    backupFolderLineEdit = make<QLineEdit>(originalFilesGroupBox, "backupFolderLineEdit");
    backupFolderLineEdit->setEnabled(false);
    backupFolderLineEdit->setStyleSheet(QStringLiteral("margin-left:16px;"));
    gridLayout_3->addWidget(backupFolderLineEdit, 3, 0, 1, 3);
    origDeleteRadioButton = make<QRadioButton>(originalFilesGroupBox, "origDeleteRadioButton");
    gridLayout_3->addWidget(origDeleteRadioButton, 4, 0, 1, 2);
    origLeaveRadioButton = make<QRadioButton>(originalFilesGroupBox, "origLeaveRadioButton");
    // Until another choice is made, the originals stay where they are. Moving this default to
    // another button means changing the initial enabled states above as well.
    origLeaveRadioButton->setChecked(true);
    gridLayout_3->addWidget(origLeaveRadioButton, 5, 0, 1, 2);
    for (QRadioButton* b : {origSpecifyFolderRadioButton, origRelativeFolderRadioButton,
                            origDeleteRadioButton, origLeaveRadioButton})
        originalFilesRadioButtons->addButton(b);
    for (QWidget* w :
         {static_cast<QWidget*>(origSpecifyFolderRadioButton),
          static_cast<QWidget*>(chooseOriginalFolderButton),
          static_cast<QWidget*>(lastOriginalFoldersComboBox),
          static_cast<QWidget*>(origRelativeFolderRadioButton),
          static_cast<QWidget*>(backupFolderLineEdit), static_cast<QWidget*>(origDeleteRadioButton),
          static_cast<QWidget*>(origLeaveRadioButton)})
        fixHeight(w, 24);
    gridLayout_5->addWidget(originalFilesGroupBox, 9, 0, 1, 4);

    // Both labels get the same look. The font is copied, changed and set back because font() gives
    // no writable access; 75 is QFont::Bold on the 0 to 99 weight scale. The form connects nothing
    // that shows or hides these labels.
    for (QLabel* error : {errorOutRelativePathLabel, errorOrigRelativePathLabel}) {
        QFont bold = error->font();
        bold.setWeight(75);
        error->setFont(bold);
        error->setStyleSheet(QStringLiteral("QLabel { color : red; }"));
    }

    // Prepress, created hidden.
    prepressGroupBox = make<QGroupBox>(dialog, "prepressGroupBox");
    // An explicit hide outlasts the showing of the dialog, so the box appears only after a
    // setVisible(true) on it. While hidden it takes no space in row 10, yet its widgets exist and
    // can be read and written.
    prepressGroupBox->setVisible(false);
    gridLayout_4 = lowerGroupLayout(prepressGroupBox, horizontalLayout_4, "horizontalLayout_4",
                                    "gridLayout_4", 6);
    // Keeps Fill and Fit exclusive, independently of the groups for output and original files.
    buttonGroup = new QButtonGroup(dialog);
    buttonGroup->setObjectName(QStringLiteral("buttonGroup"));
    checkBoxResize = make<QCheckBox>(prepressGroupBox, "checkBoxResize");
    gridLayout_4->addWidget(checkBoxResize, 0, 0);
    lineEditW = make<QLineEdit>(prepressGroupBox, "lineEditW");
    fixWidth(lineEditW, 50);
    gridLayout_4->addWidget(lineEditW, 0, 1);
    lineEditH = make<QLineEdit>(prepressGroupBox, "lineEditH");
    fixWidth(lineEditH, 50);
    gridLayout_4->addWidget(lineEditH, 0, 3);
    horizontalLayout_6 = new QHBoxLayout();
    horizontalLayout_6->setObjectName(QStringLiteral("horizontalLayout_6"));
    label_2 = make<QLabel>(prepressGroupBox, "label_2");
    horizontalLayout_6->addWidget(label_2);
    comboBoxSizes = make<QComboBox>(prepressGroupBox, "comboBoxSizes");
    comboBoxSizes->setEnabled(false);
    comboBoxSizes->setMinimumHeight(22);
    // Nine empty entries that retranslateUi fills in by index. The count has to match its array of
    // sizes: setItemText does nothing for an index that has no entry.
    for (int i = 0; i < 9; ++i) comboBoxSizes->addItem(QString());
    horizontalLayout_6->addWidget(comboBoxSizes);
    gridLayout_4->addLayout(horizontalLayout_6, 0, 4);
    radioButtonFill = make<QRadioButton>(prepressGroupBox, "radioButtonFill");
    radioButtonFill->setChecked(true);
    gridLayout_4->addWidget(radioButtonFill, 2, 1);
    radioButtonFit = make<QRadioButton>(prepressGroupBox, "radioButtonFit");
    gridLayout_4->addWidget(radioButtonFit, 2, 3);
    buttonGroup->addButton(radioButtonFit);
    buttonGroup->addButton(radioButtonFill);
    horizontalLayout_5 = new QHBoxLayout();
    horizontalLayout_5->setObjectName(QStringLiteral("horizontalLayout_5"));
    label = make<QLabel>(prepressGroupBox, "label");
    horizontalLayout_5->addWidget(label);
    lineEditDPI = make<QLineEdit>(prepressGroupBox, "lineEditDPI");
    horizontalLayout_5->addWidget(lineEditDPI);
    gridLayout_4->addLayout(horizontalLayout_5, 2, 4);
    checkBoxSharpen = make<QCheckBox>(prepressGroupBox, "checkBoxSharpen");
    gridLayout_4->addWidget(checkBoxSharpen, 5, 0);
    sliderSharpen = make<QSlider>(prepressGroupBox, "sliderSharpen");
    sliderSharpen->setOrientation(Qt::Horizontal);
    // The slider and the spin box must have the same range because each one sets the other. With a
    // spin box limit of 100, for example, a slider moved to 120 would be pulled back to 100.
    sliderSharpen->setRange(0, 150);
    gridLayout_4->addWidget(sliderSharpen, 5, 3);
    spinBoxSharpen = make<QSpinBox>(prepressGroupBox, "spinBoxSharpen");
    fixWidth(spinBoxSharpen, 50);
    spinBoxSharpen->setRange(0, 150);
    gridLayout_4->addWidget(spinBoxSharpen, 5, 4);
    checkBoxAutoSharpen = make<QCheckBox>(prepressGroupBox, "checkBoxAutoSharpen");
    gridLayout_4->addWidget(checkBoxAutoSharpen, 6, 3);
    gridLayout_5->addWidget(prepressGroupBox, 10, 0, 1, 4);

    okButton = make<QPushButton>(dialog, "okButton");
    // Enter pressed in a line edit activates OK. The other push buttons keep the automatic default
    // that Qt gives buttons in a dialog, so Enter on a focused Cancel or Choose button presses
    // that button instead.
    okButton->setDefault(true);
    okButton->setAutoDefault(false);
    gridLayout_5->addWidget(okButton, 11, 2);
    cancelButton = make<QPushButton>(dialog, "cancelButton");
    gridLayout_5->addWidget(cancelButton, 11, 3);

    // Gives each listed widget a name such as "jobDialog/okButton", built from the object name set
    // by make. Renaming a widget therefore changes its accessible name too. These names are not
    // translated, so they are the same in every language; for the labels and buttons they take the
    // place of the visible text for accessibility clients.
    for (QWidget* w : {static_cast<QWidget*>(sourceFolderLineEdit),
                       static_cast<QWidget*>(chooseSourceFolderButton),
                       static_cast<QWidget*>(includeSubfoldersCheckBox),
                       static_cast<QWidget*>(calcBGCheckBox),
                       static_cast<QWidget*>(presetGroupLabel),
                       static_cast<QWidget*>(sourceFolderLabel),
                       static_cast<QWidget*>(presetGroupComboBox),
                       static_cast<QWidget*>(presetLabel),
                       static_cast<QWidget*>(presetComboBox),
                       static_cast<QWidget*>(outSpecifyFolderRadioButton),
                       static_cast<QWidget*>(chooseOutputFolderButton),
                       static_cast<QWidget*>(lastOutputFoldersComboBox),
                       static_cast<QWidget*>(outRelativeFolderRadioButton),
                       static_cast<QWidget*>(errorOutRelativePathLabel),
                       static_cast<QWidget*>(outputFolderLineEdit),
                       static_cast<QWidget*>(outOverwriteRadioButton),
                       static_cast<QWidget*>(origSpecifyFolderRadioButton),
                       static_cast<QWidget*>(chooseOriginalFolderButton),
                       static_cast<QWidget*>(lastOriginalFoldersComboBox),
                       static_cast<QWidget*>(origRelativeFolderRadioButton),
                       static_cast<QWidget*>(errorOrigRelativePathLabel),
                       static_cast<QWidget*>(backupFolderLineEdit),
                       static_cast<QWidget*>(origDeleteRadioButton),
                       static_cast<QWidget*>(origLeaveRadioButton),
                       static_cast<QWidget*>(okButton),
                       static_cast<QWidget*>(cancelButton)})
        w->setAccessibleName(QStringLiteral("jobDialog/") + w->objectName());

    // The keyboard order differs from the visual one: in the original files box, three radio
    // buttons come before the folder button, the folder list and the path field, and
    // origLeaveRadioButton follows them. The source and preset controls are not listed and keep
    // their creation order ahead of this chain.
    QWidget* order[] = {outSpecifyFolderRadioButton,
                        chooseOutputFolderButton,
                        lastOutputFoldersComboBox,
                        outRelativeFolderRadioButton,
                        outputFolderLineEdit,
                        outOverwriteRadioButton,
                        origSpecifyFolderRadioButton,
                        origRelativeFolderRadioButton,
                        origDeleteRadioButton,
                        chooseOriginalFolderButton,
                        lastOriginalFoldersComboBox,
                        backupFolderLineEdit,
                        origLeaveRadioButton,
                        okButton,
                        cancelButton};
    // Each call places the second widget right after the first, so the pairs must be linked from
    // front to back. The 15 entries give 14 calls, the first linking outSpecifyFolderRadioButton
    // to chooseOutputFolderButton.
    for (size_t i = 1; i < sizeof(order) / sizeof(order[0]); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);

    // Needs all widgets and the three lower rows to exist, since it sets their texts and then
    // resizes the label column.
    retranslateUi(dialog);

    QObject::connect(okButton, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(cancelButton, &QPushButton::clicked, dialog, &QDialog::reject);
    // Each radio button's toggled(bool) drives the widgets that belong to it. Switching from the
    // specified to the relative folder sends false to the button and the list and true to the path
    // field. outOverwriteRadioButton has no such connection here, so choosing it leaves all three
    // disabled.
    QObject::connect(outSpecifyFolderRadioButton, &QRadioButton::toggled, chooseOutputFolderButton,
                     &QWidget::setEnabled);
    QObject::connect(outSpecifyFolderRadioButton, &QRadioButton::toggled, lastOutputFoldersComboBox,
                     &QWidget::setEnabled);
    QObject::connect(outRelativeFolderRadioButton, &QRadioButton::toggled, outputFolderLineEdit,
                     &QWidget::setEnabled);
    // The same scheme for the originals: with delete or leave chosen, both folder buttons are
    // unchecked, so the folder button, the list and the path field are all disabled.
    QObject::connect(origSpecifyFolderRadioButton, &QRadioButton::toggled,
                     chooseOriginalFolderButton, &QWidget::setEnabled);
    QObject::connect(origSpecifyFolderRadioButton, &QRadioButton::toggled,
                     lastOriginalFoldersComboBox, &QWidget::setEnabled);
    QObject::connect(origRelativeFolderRadioButton, &QRadioButton::toggled, backupFolderLineEdit,
                     &QWidget::setEnabled);
    // From the first toggle on, all resize controls follow the check box together, whichever of
    // Fill and Fit is chosen.
    for (QWidget* w :
         {static_cast<QWidget*>(radioButtonFill), static_cast<QWidget*>(radioButtonFit),
          static_cast<QWidget*>(lineEditW), static_cast<QWidget*>(lineEditH),
          static_cast<QWidget*>(comboBoxSizes), static_cast<QWidget*>(lineEditDPI)})
        QObject::connect(checkBoxResize, &QCheckBox::toggled, w, &QWidget::setEnabled);
    for (QWidget* w : {static_cast<QWidget*>(sliderSharpen), static_cast<QWidget*>(spinBoxSharpen),
                       static_cast<QWidget*>(checkBoxAutoSharpen)})
        QObject::connect(checkBoxSharpen, &QCheckBox::toggled, w, &QWidget::setEnabled);
    // The two connections form a loop that ends by itself, because setValue emits valueChanged
    // only when the value really changes. A slider moved to 40 sets the spin box to 40, which sets
    // the slider to 40 again, and nothing more is emitted.
    QObject::connect(sliderSharpen, &QSlider::valueChanged, spinBoxSharpen, &QSpinBox::setValue);
    // QOverload picks the int signal, since valueChanged of a spin box can also exist in a version
    // that takes a string.
    QObject::connect(spinBoxSharpen, QOverload<int>::of(&QSpinBox::valueChanged), sliderSharpen,
                     &QSlider::setValue);
}

// Sets the form's texts and then fits the label column to them. It creates nothing, so it can run
// again on a finished form, but not before setupUi has made the widgets.
void JobDialog::retranslateUi(QDialog* dialog) {
    // The context "JobDialog" is part of the lookup key and must match the one in the translation
    // files. Where no translation is found, translate returns the English text itself.
    auto tr = [](const char* text) { return QCoreApplication::translate("JobDialog", text); };
    dialog->setWindowTitle(tr("Session Configuration"));
    sourceFolderLabel->setText(tr("Source Folder"));
    chooseSourceFolderButton->setText(tr("Choose"));
    includeSubfoldersCheckBox->setText(tr("Include subfolders"));
    includeSubfoldersCheckBox->setToolTip(
        tr("<html><head/><body><p>Include images in folders contained within the selected "
           "folder</p></body></html>"));
    includeAllSubfoldersCheckBox->setText(tr("Include ALL subfolders"));
    includeAllSubfoldersCheckBox->setToolTip(
        tr("<html><head/><body><p>Include images in all subfolders of the selected folder "
           "(recursive).  Uncheck to include only photos one folder deeper than the selected "
           "folder (non-recursive).</p></body></html>"));
    calcBGCheckBox->setText(tr("Enable Background Balancing"));
    BGBalWarningLabel->setText(tr("hidden text"));
    presetGroupLabel->setText(tr("Preset Group"));
    presetLabel->setText(tr("Preset to apply"));
    groupBox->setTitle(tr("Output files"));
    outSpecifyFolderRadioButton->setText(tr("Specify folder"));
    chooseOutputFolderButton->setText(tr("Choose"));
    outRelativeFolderRadioButton->setText(tr("Relative to input folder"));
    errorOutRelativePathLabel->setText(tr("Relative path cannot be empty!"));
    outOverwriteRadioButton->setText(tr("Overwrite original"));
    originalFilesGroupBox->setTitle(tr("Original files"));
    origSpecifyFolderRadioButton->setText(tr("Move to specific folder"));
    chooseOriginalFolderButton->setText(tr("Choose"));
    origRelativeFolderRadioButton->setText(tr("Relative to input folder"));
    errorOrigRelativePathLabel->setText(tr("Relative path cannot be empty!"));
    origDeleteRadioButton->setText(tr("Delete original"));
    origLeaveRadioButton->setText(tr("Leave original in folder"));
    prepressGroupBox->setTitle(tr("Prepress"));
    checkBoxResize->setText(tr("Resize"));
    label_2->setText(tr("Preset:"));
    // The position in this array is the entry's index in the combo box: 0 is "Custom", 1 is "4x6"
    // and 8 is "20x24". Reordering it changes what a stored or received index means.
    const char* sizes[] = {"Custom", "4x6",   "5x7",   "8x10", "10x13",
                           "10x20",  "11x14", "16x20", "20x24"};
    // Replaces the texts in place instead of clearing and refilling the box, so the current
    // selection survives a new run.
    for (int i = 0; i < 9; ++i) comboBoxSizes->setItemText(i, tr(sizes[i]));
    radioButtonFill->setText(tr("Fill"));
    radioButtonFit->setText(tr("Fit"));
    label->setText(tr("DPI:"));
    // This fills an editable field and not just a caption: each run puts 300 in place of whatever
    // the field holds.
    lineEditDPI->setText(tr("300"));
    checkBoxSharpen->setText(tr("Sharpen"));
    checkBoxAutoSharpen->setText(tr("Auto Sharp"));
    okButton->setText(tr("OK"));
    cancelButton->setText(tr("Cancel"));
    // Has to come after the texts are set, because the label widths are measured from them.
    fitLabelColumn();
}

// Makes the label column as wide as its widest label, but never narrower than kLabelColumn, and
// moves the lower boxes' grids by the same amount. With size hints of 80, 110 and 105 the width
// becomes 110; with all three below 92 it is 92. It starts from the constant and not from the
// current width, so the column can also shrink again after a change to a smaller font.
void JobDialog::fitLabelColumn() {
    int width = kLabelColumn;
    for (QLabel* label : {sourceFolderLabel, presetGroupLabel, presetLabel})
        width = std::max(width, label->sizeHint().width());
    fixWidth(sourceFolderLabel, width);
    for (QLabel* label : {presetGroupLabel, presetLabel}) label->setFixedSize(width, 24);
    // The prepress row is included even while its box is hidden, so that it is already aligned
    // when the box is shown.
    for (QHBoxLayout* row : {horizontalLayout, horizontalLayout_2, horizontalLayout_4}) {
        // Relies on lowerGroupLayout having put the spacer in first. spacerItem() returns null for
        // any other kind of item, so a widget inserted ahead of the spacer would end the alignment
        // without an error.
        if (QSpacerItem* spacer = row->itemAt(0)->spacerItem()) {
            spacer->changeSize(width, 20, QSizePolicy::Fixed, QSizePolicy::Minimum);
            // changeSize does not tell the layout about the new size. Without invalidate the row
            // could go on using its cached geometry and the old offset.
            row->invalidate();
        }
    }
}

}  // namespace Ui
