#include "WhatsNewDialog.h"

#include <QDebug>
#include <QDesktopServices>
#include <QFile>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "Environment.h"
#include "StoredSetting.h"

namespace {
const char kSettingKey[] = "WhatsNewDialog/LastShownVersion";
const char kReferenceVersion[] = "4.6.0";
const char kCurrentVersion[] = "5.1.0.3237";

QString joined(const WhatsNewDialog::Version& v) {
    return QStringLiteral("%1.%2.%3").arg(v[0]).arg(v[1]).arg(v[2]);
}
}  // namespace

struct WhatsNewDialog::Form {
    QLabel* contentLabel;
    QLabel* textLabel;
    QFrame* frame;
    QPushButton* closePushButton;
    QPushButton* updatePushButton;
    QPushButton* learnMorePushButton;
};

WhatsNewDialog::Version WhatsNewDialog::parseVersion(const QString& text) {
    const QStringList parts = text.split('.');
    Version v{-1, -1, -1};
    for (int i = 0; i < 3 && i < parts.size(); ++i) {
        bool ok = false;
        const int value = parts[i].toInt(&ok, 10);
        v[size_t(i)] = ok ? value : 0;
    }
    return v;
}

QString WhatsNewDialog::releaseNotesHtml() {
    const QString page = QStringLiteral(
        "<html lang=\"en\"><head><style>"
        "h2 { font-family: 'SF UI Text'; color: white; font-weight: normal; font-size: 18px; }"
        "h3 { font-family: 'SF UI Text'; color: white; font-weight: bold; font-size: 14px; }"
        "li { font-family: 'SF UI Text'; color: white; font-weight: normal; font-size: 14px;"
        " line-height: 18px; }"
        "</style></head><body><h2>%1</h2><h3>%2</h3><ul><li>%3</li><li>%4</li><li>%5</li>"
        "<li>%6</li></ul><h3>%7</h3><ul><li>%8</li><li>%9</li></ul></body></html>");
    // One substitution at a time, so a text holding "%n" is never read as a placeholder.
    return page.arg(tr("Welcome to Lumora Kestrum V5! This version includes:"))
        .arg(tr("Features"))
        .arg(tr("Added 'Open Recents' option to reopen recently closed photos."))
        .arg(tr("Added ability to select a preset group when importing presets."))
        .arg(tr("Added 'Send App Data' button in the Help menu \u2014 archives presets, logs, and "
                "other debugging files in one click."))
        .arg(tr("Thumbnails are now displayed as squares."))
        .arg(tr("Bug fixes"))
        .arg(tr("Fixed an issue where Kestrum generated 8-bit output instead of 16-bit for TIF "
                "files."))
        .arg(tr("Fixed inconsistent behaviour of AI White Balance."));
}

QString WhatsNewDialog::learnMoreUrl() {
    return Environment::configString(Environment::helpSite() +
                                     QStringLiteral("/assets/redirect/v5-km-whats-new.html"));
}

QString WhatsNewDialog::pictureFor(qreal devicePixelRatio) {
    return devicePixelRatio >= 2 ? QStringLiteral(":/images/whats-new-popup-graphic_2x.jpg")
                                 : QStringLiteral(":/images/whats-new-popup-graphic.jpg");
}

bool WhatsNewDialog::launch(QWidget* parent, bool otherEdition) {
    QSettings settings;
    const Version stored = parseVersion(
        settings.value(QLatin1String(kSettingKey), QStringLiteral("-1.-1.-1")).toString());
    const Version reference = parseVersion(QLatin1String(kReferenceVersion));
    storeSetting(settings, QLatin1String(kSettingKey), QLatin1String(kCurrentVersion));
    qDebug() << "validating message" << joined(reference) << joined(stored);
    if (!(reference > stored)) return false;
    QTimer::singleShot(0, parent, [parent, otherEdition] {
        WhatsNewDialog dialog(parent, otherEdition);
        dialog.exec();
    });
    return true;
}

WhatsNewDialog::WhatsNewDialog(QWidget* parent, bool) : QDialog(parent), m_form(new Form) {
    Q_INIT_RESOURCE(shell_images);
    setObjectName(QStringLiteral("WhatsNewDialog"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 26, 24, 30);

    auto* pictureRow = new QHBoxLayout;
    pictureRow->setSpacing(0);
    pictureRow->setContentsMargins(0, 0, 0, 0);
    m_form->contentLabel = new QLabel(this);
    m_form->contentLabel->setObjectName(QStringLiteral("contentLabel"));
    m_form->contentLabel->setFixedSize(737, 300);
    m_form->contentLabel->setScaledContents(true);
    pictureRow->addWidget(m_form->contentLabel, 0, Qt::AlignCenter);
    layout->addLayout(pictureRow);

    m_form->textLabel = new QLabel(this);
    m_form->textLabel->setObjectName(QStringLiteral("textLabel"));
    m_form->textLabel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    m_form->textLabel->setWordWrap(true);
    m_form->textLabel->setText(releaseNotesHtml());
    layout->addWidget(m_form->textLabel);

    m_form->frame = new QFrame(this);
    m_form->frame->setObjectName(QStringLiteral("frame"));
    m_form->frame->setFrameShape(QFrame::NoFrame);
    auto* buttons = new QHBoxLayout(m_form->frame);
    buttons->setSpacing(8);
    buttons->setContentsMargins(0, 0, 0, 0);
    m_form->closePushButton = new QPushButton(tr("Close"), m_form->frame);
    m_form->closePushButton->setObjectName(QStringLiteral("closePushButton"));
    m_form->closePushButton->setFlat(true);
    buttons->addWidget(m_form->closePushButton);
    buttons->addStretch(1);
    m_form->updatePushButton =
        new QPushButton(QIcon(QStringLiteral(":/images/ExternalLinkGreen.png")),
                        tr("How do I update"), m_form->frame);
    m_form->updatePushButton->setObjectName(QStringLiteral("updatePushButton"));
    m_form->updatePushButton->setFlat(true);
    m_form->updatePushButton->hide();
    buttons->addWidget(m_form->updatePushButton);
    m_form->learnMorePushButton = new QPushButton(
        QIcon(QStringLiteral(":/images/ExternalLinkBlack.png")), tr("Learn More"), m_form->frame);
    m_form->learnMorePushButton->setObjectName(QStringLiteral("learnMorePushButton"));
    m_form->learnMorePushButton->setFlat(true);
    buttons->addWidget(m_form->learnMorePushButton);
    layout->addWidget(m_form->frame);

    setWindowTitle(tr("What's New"));
    setFixedSize(785, 675);
    QFile style(QStringLiteral(":/Style/dialog-styles.css"));
    if (style.open(QIODevice::ReadOnly)) setStyleSheet(QString::fromUtf8(style.readAll()));
    const QScreen* screen = QGuiApplication::primaryScreen();
    m_form->contentLabel->setPixmap(QPixmap(pictureFor(screen ? screen->devicePixelRatio() : 1)));

    connect(m_form->closePushButton, &QPushButton::clicked, this, &QDialog::close);
    connect(m_form->learnMorePushButton, &QPushButton::clicked, this,
            [] { QDesktopServices::openUrl(QUrl(learnMoreUrl())); });
}

WhatsNewDialog::~WhatsNewDialog() {
    delete m_form;
}
