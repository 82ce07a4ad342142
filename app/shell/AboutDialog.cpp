/*
 * Builds the modal About dialog in code and handles its buttons. Both constructors hand the
 * processor architecture to one build routine, which creates the widgets, stores them in a private
 * form structure, connects the buttons and only then fills in icon, texts, languages and updater.
 * That order matters, because the filling methods use the form's pointers without testing them.
 * Texts and icon come from static helpers that depend only on their arguments. The updater is
 * borrowed: the dialog keeps the pointer for the update button and does not delete it.
 */
#include "AboutDialog.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDebug>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSysInfo>
#include <QTimer>
#include <QVBoxLayout>

#include "AutoUpdater.h"
#include "Environment.h"

namespace {
// The position in this array is also the index in the language box, and the change handler relies
// on that. The shown names are read as UTF-8, the codes as Latin-1.
const struct {
    const char* shown;
    const char* code;
} kLanguages[] = {{"English", "en"},       {"Deutsch", "de"},
                  {"Fran\u00e7ais", "fr"}, {"Espa\u00f1ol", "es"},
                  {"\u4e2d\u6587", "zh"},  {"\u0420\u0443\u0441\u0441\u043a\u0438\u0439", "ru"}};

// The names after # are the object names set in build(); renaming a widget there drops its rule
// here without any error. A rule with an object name outranks the plain QPushButton rule, which is
// how the single buttons get their own colours.
const char kStyle[] =
    "QDialog { background-color: rgb(40, 44, 52); padding: 30px; }"
    "QLabel { color: rgb(171, 178, 191); font-size: 13px; }"
    "QLabel#labelAppName { color: rgb(255, 255, 255); font-size: 16px; font-weight: bold; }"
    "QLabel#labelVersion { color: rgb(171, 178, 191); font-size: 12px; }"
    "QPushButton { background-color: rgb(17, 164, 192); color: white; border: none;"
    " border-radius: 4px; padding: 8px 16px; font-size: 13px; }"
    "QPushButton:hover { background-color: rgb(20, 180, 210); }"
    "QPushButton:pressed { background-color: rgb(15, 140, 165); }"
    "QPushButton#openLogsButton { background-color: rgb(60, 63, 69); }"
    "QPushButton#openLogsButton:hover { background-color: rgb(70, 73, 79); }"
    "QPushButton#closeButton { background-color: rgb(60, 63, 69); padding: 10px 20px; }"
    "QPushButton#closeButton:hover { background-color: rgb(70, 73, 79); }"
    "QPushButton#updateButton { background-color: rgb(34, 197, 94); }"
    "QPushButton#updateButton:hover { background-color: rgb(40, 210, 105); }"
    "QPushButton#copyVersionButton { background-color: transparent;"
    " border: 1px solid rgb(60, 63, 69); padding: 4px 8px; }"
    "QPushButton#copyVersionButton:hover { border: 1px solid rgb(17, 164, 192); }"
    "QFrame#separator1 { background-color: rgb(60, 63, 69); }";
}  // namespace

// Plain pointers without initial values, so none may be read before build() has set it. The
// widgets belong to the dialog as their parent, not to this structure.
struct AboutDialog::Form {
    QLabel* labelAppIcon;
    QLabel* labelAppName;
    QLabel* labelVersion;
    QPushButton* copyVersionButton;
    QLabel* labelUpdateStatus;
    QPushButton* updateButton;
    QFrame* separator1;
    QHBoxLayout* languageRow;
    QLabel* languageLabel;
    QComboBox* languageComboBox;
    QPushButton* openLogsButton;
    QPushButton* closeButton;
};

QString AboutDialog::architectureSuffix(const QString& architecture) {
    if (architecture == QLatin1String("x86_64")) return QStringLiteral(" (Intel)");
    if (architecture == QLatin1String("arm64")) return QStringLiteral(" (ARM)");
    return QString();
}

// Two internal names share one shown name: "Lumora Kestrum v3" and "Lumora Kestrum v5" both appear
// as "Lumora Kestrum V5". Other names pass through unchanged.
QString AboutDialog::displayName(const QString& appName) {
    if (appName == QLatin1String("Lumora Kestrum v5") ||
        appName == QLatin1String("Lumora Kestrum v3"))
        return QStringLiteral("Lumora Kestrum V5");
    return appName;
}

// The search is case-sensitive and runs on the name as passed in; build() passes the raw
// application name, not the result of displayName().
QString AboutDialog::iconFor(const QString& appName) {
    return appName.contains(QLatin1String("Kestrum")) ? QStringLiteral(":/images/kestrum-icon.png")
                                                      : QStringLiteral(":/images/lmv-icon.png");
}

// The platform pointer is not used; its type only selects this overload. A bare nullptr as third
// argument would be ambiguous between the two constructors, so a caller needs a typed pointer.
AboutDialog::AboutDialog(const QString& appName, const QString& version, QLMVPlatform*,
                         QWidget* parent)
    : QDialog(parent), m_form(new Form), m_appName(appName), m_version(version) {
    build(QSysInfo::currentCpuArchitecture());
}

AboutDialog::AboutDialog(const QString& appName, const QString& version, MainWindowOptions*,
                         QWidget* parent)
    : QDialog(parent), m_form(new Form), m_appName(appName), m_version(version) {
    build(QSysInfo::currentCpuArchitecture());
}

AboutDialog::~AboutDialog() {
    // Frees only the structure of pointers. The widgets are deleted afterwards by the QWidget
    // base, so code that runs during their destruction must not go through m_form.
    delete m_form;
}

// Runs once, from the constructor. The architecture comes in as an argument, so the version text
// can be built for a name other than that of the current machine.
void AboutDialog::build(const QString& architecture) {
    // Registers the compiled-in images before the first ":/images" path is used. Resources linked
    // in from a static library may otherwise not be registered, and the icons would load as empty.
    Q_INIT_RESOURCE(shell_images);
    setObjectName(QStringLiteral("AboutDialog"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setStyleSheet(QLatin1String(kStyle));
    auto* layout = new QVBoxLayout(this);

    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    m_form->labelAppIcon = new QLabel(this);
    m_form->labelAppIcon->setObjectName(QStringLiteral("labelAppIcon"));
    m_form->labelAppIcon->setFixedSize(48, 48);
    m_form->labelAppIcon->setScaledContents(true);
    header->addWidget(m_form->labelAppIcon);
    auto* nameColumn = new QVBoxLayout;
    nameColumn->setSpacing(4);
    m_form->labelAppName = new QLabel(this);
    m_form->labelAppName->setObjectName(QStringLiteral("labelAppName"));
    nameColumn->addWidget(m_form->labelAppName);
    header->addLayout(nameColumn);
    header->addStretch(1);
    layout->addLayout(header);

    auto* versionRow = new QHBoxLayout;
    m_form->labelVersion = new QLabel(this);
    m_form->labelVersion->setObjectName(QStringLiteral("labelVersion"));
    versionRow->addWidget(m_form->labelVersion);
    versionRow->addStretch(1);
    m_form->copyVersionButton = new QPushButton(this);
    m_form->copyVersionButton->setObjectName(QStringLiteral("copyVersionButton"));
    m_form->copyVersionButton->setFixedSize(24, 24);
    m_form->copyVersionButton->setIcon(QIcon(QStringLiteral(":/images/clipboard.svg")));
    m_form->copyVersionButton->setToolTip(tr("Copy version to clipboard"));
    versionRow->addWidget(m_form->copyVersionButton);
    layout->addLayout(versionRow);

    auto* updateRow = new QHBoxLayout;
    m_form->labelUpdateStatus = new QLabel(this);
    m_form->labelUpdateStatus->setObjectName(QStringLiteral("labelUpdateStatus"));
    updateRow->addWidget(m_form->labelUpdateStatus);
    updateRow->addStretch(1);
    m_form->updateButton = new QPushButton(tr("Update now"), this);
    m_form->updateButton->setObjectName(QStringLiteral("updateButton"));
    updateRow->addWidget(m_form->updateButton);
    layout->addLayout(updateRow);

    m_form->separator1 = new QFrame(this);
    m_form->separator1->setObjectName(QStringLiteral("separator1"));
    m_form->separator1->setFrameShape(QFrame::HLine);
    m_form->separator1->setFixedHeight(2);
    layout->addWidget(m_form->separator1);

    m_form->languageRow = new QHBoxLayout;
    m_form->languageLabel = new QLabel(tr("App Language"), this);
    m_form->languageLabel->setObjectName(QStringLiteral("languageLabel"));
    m_form->languageRow->addWidget(m_form->languageLabel);
    m_form->languageRow->addSpacing(40);
    m_form->languageComboBox = new QComboBox(this);
    m_form->languageComboBox->setObjectName(QStringLiteral("languageComboBox"));
    m_form->languageComboBox->setFixedSize(160, 30);
    m_form->languageRow->addWidget(m_form->languageComboBox);
    layout->addLayout(m_form->languageRow);

    auto* logsRow = new QHBoxLayout;
    logsRow->addStretch(1);
    m_form->openLogsButton = new QPushButton(tr("Open Logs Location"), this);
    m_form->openLogsButton->setObjectName(QStringLiteral("openLogsButton"));
    logsRow->addWidget(m_form->openLogsButton);
    logsRow->addStretch(1);
    layout->addLayout(logsRow);

    auto* buttonsRow = new QHBoxLayout;
    buttonsRow->addStretch(1);
    m_form->closeButton = new QPushButton(tr("Close"), this);
    m_form->closeButton->setObjectName(QStringLiteral("closeButton"));
    m_form->closeButton->setMinimumWidth(195);
    buttonsRow->addWidget(m_form->closeButton);
    buttonsRow->addStretch(1);
    layout->addLayout(buttonsRow);

    // The connections are made by hand. The slots also follow the on_<object>_<signal> naming
    // pattern, so an added connectSlotsByName() call would connect them a second time and each
    // click would run its slot twice.
    connect(m_form->closeButton, &QPushButton::clicked, this, &AboutDialog::on_closeButton_clicked);
    connect(m_form->copyVersionButton, &QPushButton::clicked, this,
            &AboutDialog::on_copyVersionButton_clicked);
    connect(m_form->openLogsButton, &QPushButton::clicked, this,
            &AboutDialog::on_openLogsButton_clicked);
    connect(m_form->updateButton, &QPushButton::clicked, this,
            &AboutDialog::on_updateButton_clicked);

    setModal(true);
    setFixedSize(520, 650);
    setAppIcon(m_appName);
    m_form->labelAppName->setText(displayName(m_appName));
    // Version "5.1" on arm64 shows as "Current version: v5.1 (ARM)". An architecture other than
    // x86_64 and arm64 adds nothing.
    m_form->labelVersion->setText(tr("Current version: v") + m_version +
                                  architectureSuffix(architecture));
    m_form->labelUpdateStatus->hide();
    setAppIcon(m_appName);
    initializeLanguages();
    setWindowTitle(tr("Manage App"));
    // Comes after the widgets exist, because setAutoUpdater() also sets the visibility of the
    // update button.
    setAutoUpdater(AutoUpdater::instance());
}

// The window gets the image at its full size, the label a copy scaled to fit 48 by 48.
void AboutDialog::setAppIcon(const QString& appName) {
    const QPixmap icon(iconFor(appName));
    setWindowIcon(QIcon(icon));
    // A missing image gives a null pixmap, which is passed on as it is, since scaling one makes Qt
    // print a warning.
    m_form->labelAppIcon->setPixmap(
        icon.isNull() ? icon : icon.scaled(48, 48, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

// Meant to run once, as build() does: a second call would append the languages again and connect a
// second handler.
void AboutDialog::initializeLanguages() {
    for (const auto& language : kLanguages)
        m_form->languageComboBox->addItem(QString::fromUtf8(language.shown),
                                          QString::fromLatin1(language.code));
    // The current locale is selected before the signal is connected, so opening the dialog does
    // not call setLocale(). A name that equals none of the codes gives -1, which leaves nothing
    // selected.
    m_form->languageComboBox->setCurrentIndex(
        m_form->languageComboBox->findData(Environment::locale().bcp47Name()));
    connect(m_form->languageComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [](int index) {
                // The index is -1 when the selection is cleared, so it is checked before it is
                // used on the array.
                if (index >= 0 && index < int(std::size(kLanguages)))
                    Environment::setLocale(QString::fromLatin1(kLanguages[index].code));
            });
    // Label and box are hidden once they are set up, so the language choice does not show in the
    // dialog.
    m_form->languageLabel->hide();
    m_form->languageComboBox->hide();
    m_form->languageRow->setContentsMargins(0, 0, 0, 0);
}

void AboutDialog::setAutoUpdater(AutoUpdater* updater) {
    m_updater = updater;
    // The button appears only if the variable is exactly "true"; "1", "TRUE" or an unset variable
    // hides it. The updater pointer plays no part in this.
    m_form->updateButton->setVisible(qgetenv("ZENTHO_DEV_MODE") == "true");
}

// With version "5.2" the text reads "New version available: v5.2"; an empty version gives the text
// without a number. When nothing is available the version is ignored.
void AboutDialog::updateUpdateStatus(bool available, const QString& version) {
    if (available) {
        m_form->labelUpdateStatus->setText(version.isEmpty()
                                               ? tr("New version available!")
                                               : tr("New version available: v%1").arg(version));
        // A style sheet set on the label itself wins over the QLabel rule of the dialog, so both
        // branches set one; otherwise the green would remain after a later "up to date".
        m_form->labelUpdateStatus->setStyleSheet(
            QStringLiteral("color: rgb(34, 197, 94); font-size: 12px;"));
    } else {
        m_form->labelUpdateStatus->setText(tr("You're up to date!"));
        m_form->labelUpdateStatus->setStyleSheet(
            QStringLiteral("color: rgb(171, 178, 191); font-size: 12px;"));
    }
}

void AboutDialog::on_closeButton_clicked() {
    close();
}

void AboutDialog::on_copyVersionButton_clicked() {
    // Copies the bare version, without the "v" and the architecture that the label shows.
    QApplication::clipboard()->setText(m_version);
    m_form->copyVersionButton->setToolTip(tr("Copied!"));
    // Passing the dialog as context cancels the call if the dialog is destroyed within the two
    // seconds; without it the lambda would use a deleted object.
    QTimer::singleShot(2000, Qt::CoarseTimer, this, [this] {
        m_form->copyVersionButton->setToolTip(tr("Copy version to clipboard"));
    });
}

void AboutDialog::on_openLogsButton_clicked() {
    const QString path = Environment::logFilePath();
    qInfo() << "Opening log file location:" << path;
    Environment::revealFileInNativeFileManager(path);
}

void AboutDialog::on_updateButton_clicked() {
    // The updater may be null, in which case the click does nothing.
    if (m_updater) m_updater->checkForUpdatesWithUI();
}
