/*
 * Shows the head-crop offsets and head size of one preset in a strip, and turns the same preset
 * into parameter text in a modal dialog. Both setters store a preset in m_preset and end in
 * showValues, which fills the labels and enables the copy button, or puts zeros and disables it.
 * The copy button hands that shared preset to the dialog, which builds its text anew when another
 * tool is chosen. Copying takes the text from the dialog's text box, so the clipboard gets what
 * the user sees.
 */
#include "AutoCropInfoWidget.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "CropPreset.h"
#include "DialogStyle.h"

namespace {

// The parent owns the label, so callers may drop or keep the pointer. A width of 0 or less leaves
// the label without a limit.
QLabel* label(QWidget* parent, const char* name, const QString& text, int width = -1) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    QFont f = l->font();
    f.setPointSize(13);
    l->setFont(f);
    // A value column is at most its width and gives way to its text in a narrow crop panel.
    if (width > 0) l->setMaximumWidth(width);
    return l;
}

}  // namespace

AutoCropInfoWidget::AutoCropInfoWidget(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("AutoCropInfoWidget"));
    setWindowTitle(tr("Form"));
    resize(481, 80);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* first = new QHBoxLayout;
    first->addWidget(label(this, "label", tr("X:")));
    first->addWidget(m_x = label(this, "xLabel", QStringLiteral("0"), 70));
    first->addWidget(label(this, "label_3", tr("Y:")));
    first->addWidget(m_y = label(this, "yLabel", QStringLiteral("0"), 70));
    first->addWidget(label(this, "label_5", tr("Size:")));
    first->addWidget(m_z = label(this, "zLabel", QStringLiteral("0"), 50));
    first->addStretch();
    m_copy = new QPushButton(this);
    m_copy->setObjectName(QStringLiteral("copyPushButton"));
    m_copy->setFlat(true);
    m_copy->setMinimumSize(18, 18);
    m_copy->setMaximumSize(30, 30);
    QIcon icon(QStringLiteral(":/Style/Images/copy.svg"));
    icon.addFile(QStringLiteral(":/Style/Images/copy_on.svg"), QSize(), QIcon::Active);
    m_copy->setIcon(icon);
    first->addWidget(m_copy);
    layout->addLayout(first);
    auto* second = new QHBoxLayout;
    QLabel* headStatus = label(this, "headStatusLabel", tr("Auto head cropping"));
    second->addWidget(headStatus);
    second->addStretch();
    second->addWidget(m_status = label(this, "headCropStatusLabel", tr("Enabled")));
    layout->addLayout(second);
    // The status row is built but hidden. showValues still writes to m_status, so the label has to
    // exist even though nobody sees it.
    headStatus->hide();
    m_status->hide();
    connect(m_copy, &QPushButton::clicked, this, &AutoCropInfoWidget::copyButtonClicked);
    // Comes last because it runs showValues, which writes to the value labels, the status label
    // and the copy button. The null preset gives the strip its disabled state with zeros.
    setCurrentPreset({});
}

// Rounds to four decimals first and then looks at the digits, so a value that rounds to a whole
// number loses its decimals too: 3.00001 becomes "3.0000" and then "3". Other values keep their
// trailing zeros, as 12.5 gives "12.5000".
QString AutoCropInfoWidget::formatDouble(double value) {
    const QString s = QString::number(value, 'f', 4);
    return s.endsWith(QLatin1String("0000")) ? QString::number(value, 'f', 0) : s;
}

// Passing true requires a non-null m_preset, as it is dereferenced without a check. Both callers
// see to that before they call.
void AutoCropInfoWidget::showValues(bool enabled) {
    m_status->setText(enabled ? tr("Enabled") : tr("Disabled"));
    m_copy->setEnabled(enabled);
    if (enabled) {
        const QHeadCropProperties& p = m_preset->headCropProperties;
        m_x->setText(formatDouble(p.offX));
        m_y->setText(formatDouble(p.offY));
        m_z->setText(formatDouble(p.headSize));
    } else {
        m_x->setText(QStringLiteral("0"));
        m_y->setText(QStringLiteral("0"));
        m_z->setText(QStringLiteral("0"));
    }
}

void AutoCropInfoWidget::setCurrentPreset(QSharedPointer<CropPreset> preset) {
    m_preset = preset;
    // A null preset and one of CropSettingsKind both count as having no head-crop values. The null
    // test has to stand first, since the second half dereferences the pointer.
    showValues(m_preset && m_preset->kind != CropPreset::CropSettingsKind);
}

void AutoCropInfoWidget::setCurrentHeadCropProperties(QHeadCropProperties const& properties) {
    // Wraps the bare properties in a new preset, so the strip and the copy dialog need just one
    // source. A preset set earlier is replaced in m_preset, not written to, and other holders of
    // it see no change.
    QSharedPointer<CropPreset> preset = CropPreset::create();
    preset->kind = CropPreset::HeadCropKind;
    preset->headCropProperties = properties;
    m_preset = preset;
    showValues(true);
}

void AutoCropInfoWidget::copyButtonClicked() {
    // The dialog lives on the stack and exec() blocks until it is closed, so it shares the preset
    // for that time and needs no clean-up.
    AutoCropCopyParametersDialog dialog(m_preset, this);
    dialog.exec();
}

AutoCropCopyParametersDialog::AutoCropCopyParametersDialog(QSharedPointer<CropPreset> preset,
                                                           QWidget* parent)
    : QDialog(parent), m_preset(preset) {
    setObjectName(QStringLiteral("AutoCropCopyParametersDialog"));
    setWindowTitle(tr("Copy preset settings"));
    resize(672, 398);
    auto* outer = new QVBoxLayout(this);
    auto* columns = new QHBoxLayout;
    columns->setSpacing(36);
    auto* left = new QVBoxLayout;
    auto* heading = new QLabel(this);
    heading->setObjectName(QStringLiteral("label"));
    heading->setTextFormat(Qt::RichText);
    heading->setText(
        tr("<html><head/><body>"
           "<p style=\"line-height:70%\"><span style=\"font-size:18pt; "
           "font-weight:700;\">Auto Crop</span></p>"
           "<p style=\"line-height:80%\"><span style=\"font-size:18pt; "
           "font-weight:700;\">Parameters</span></p></body></html>"));
    left->addWidget(heading);
    left->addStretch();
    columns->addLayout(left);
    auto* form = new QFormLayout;
    auto* toolLabel = new QLabel(tr("Select for which tool you are copying the settings"), this);
    toolLabel->setObjectName(QStringLiteral("label_2"));
    toolLabel->setFixedWidth(150);
    toolLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    toolLabel->setWordWrap(true);
    m_tool = new QComboBox(this);
    m_tool->setObjectName(QStringLiteral("toolComboBox"));
    m_tool->setFixedWidth(300);
    form->addRow(toolLabel, m_tool);
    auto* textLabel = new QLabel(tr("Copy this text"), this);
    textLabel->setObjectName(QStringLiteral("label_3"));
    textLabel->setFixedWidth(150);
    textLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(QStringLiteral("parametersTextEdit"));
    m_text->setReadOnly(true);
    m_text->setFixedWidth(300);
    form->addRow(textLabel, m_text);
    columns->addLayout(form);
    outer->addLayout(columns);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* copy = new QPushButton(tr("Copy"), this);
    copy->setObjectName(QStringLiteral("copyPushButton"));
    copy->setAutoDefault(false);
    auto* ok = new QPushButton(tr("Done"), this);
    ok->setObjectName(QStringLiteral("okButton"));
    ok->setProperty("buttonType", QStringLiteral("secondary"));
    ok->setAutoDefault(false);
    // Done is the default button, and auto-default is off for both, so Enter closes the dialog
    // even when Copy has the focus.
    ok->setDefault(true);
    buttons->addWidget(copy);
    buttons->addWidget(ok);
    outer->addLayout(buttons);

    applyDialogStyle(this);
    m_text->setAttribute(Qt::WA_MacShowFocusRect, false);
    // The order of the items is the index that setToolIndex tests: 0 for the command line, 1 for
    // the web form. A new tool needs an entry in both places.
    m_tool->addItem(QStringLiteral("CLI"));
    m_tool->addItem(QStringLiteral("WebAPI or Docker"));
    connect(m_tool, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &AutoCropCopyParametersDialog::setToolIndex);
    m_tool->setCurrentIndex(0);
    // Called directly because the combo box already made its first item current when it was added,
    // before the connection existed. Setting index 0 again emits no signal, and the text box would
    // stay empty.
    setToolIndex(0);
    connect(copy, &QPushButton::clicked, this, &AutoCropCopyParametersDialog::copyParameters);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

// Builds the text from a leading switch followed by key and value pairs. The keys carry their own
// separators and spaces, so the two formats share this one routine. A null preset yields the
// values of default-constructed properties.
QString AutoCropCopyParametersDialog::parameters(const QStringList& keys) const {
    const QHeadCropProperties p = m_preset ? m_preset->headCropProperties : QHeadCropProperties();
    // Six significant digits without trailing zeros: 0.123456789 becomes 0.123457 and 0.5 stays
    // 0.5. The strip's four-decimal form is for display and is not used here.
    auto g = [](double v) { return QString::number(v, 'g', 6); };
    const QStringList values = {g(p.headSize),
                                g(p.offX),
                                g(p.offY),
                                QString::number(p.widthRatio),
                                QString::number(p.heightRatio),
                                g(p.targetHeadTopGap),
                                QString::number(p.type)};
    QString text = keys.first();
    // keys must hold one entry more than values, the first being the switch, so value i belongs to
    // key i + 1. With seven values a caller passes eight keys in exactly this order; a shorter
    // list would be read past its end.
    for (int i = 0; i < values.size(); ++i) text += keys.at(i + 1) + values.at(i);
    return text;
}

QString AutoCropCopyParametersDialog::getParametersForCli() const {
    return parameters({QStringLiteral("--autocrop"), QStringLiteral(" --autocrop_size "),
                       QStringLiteral(" --autocrop_x "), QStringLiteral(" --autocrop_y "),
                       QStringLiteral(" --crop_arw "), QStringLiteral(" --crop_arh "),
                       QStringLiteral(" --autocrop_topheadgap "),
                       QStringLiteral(" --autocrop_type ")});
}

QString AutoCropCopyParametersDialog::getParametersForWebApi() const {
    return parameters({QStringLiteral("autocrop=true"), QStringLiteral("&autocropSize="),
                       QStringLiteral("&autocropX="), QStringLiteral("&autocropY="),
                       QStringLiteral("&cropARW="), QStringLiteral("&cropARH="),
                       QStringLiteral("&autocropTopHeadGap="), QStringLiteral("&autocropType=")});
}

// An index other than 0 or 1, such as the -1 of a combo box without a selection, leaves the text
// as it was.
void AutoCropCopyParametersDialog::setToolIndex(int index) {
    if (index == 0)
        m_text->setPlainText(getParametersForCli());
    else if (index == 1)
        m_text->setPlainText(getParametersForWebApi());
}

void AutoCropCopyParametersDialog::copyParameters() {
    QApplication::clipboard()->setText(m_text->toPlainText(), QClipboard::Clipboard);
}
