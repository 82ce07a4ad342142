// The installed help pages: every help group a panel links to has its page in the build's
// Resources folder, linked from the manual's start page, and every picture and page a help page
// names is installed beside it.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>

#include "GenericToolWidget.h"

namespace {

// Compares the program's sources with the installed help: one test collects the group names from
// the source text and looks for the page of each, the other follows the references inside the
// installed pages. Both read files through the function here, which returns an empty string for a
// file that cannot be opened, so such a file simply has no matches. The source and resource
// folders are fixed at compile time.
QString readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The groups named in the program's sources: GenericToolWidget::helpUrl's argument and the
// help group of the face panels' setupPanel.
QSet<QString> linkedGroups() {
    // From helpUrl(QStringLiteral("tonegroup")) this captures tonegroup. A call that passes a
    // variable is not found, so group names must stay literals at the call.
    const QRegularExpression helpUrl(
        QString::fromLatin1(R"re(helpUrl\(QStringLiteral\("([^"]+)"\)\))re"));
    // Captures the literal that is the last argument of the call. Excluding the semicolon keeps a
    // match within one statement, which may run over several lines.
    const QRegularExpression facePanel(
        QString::fromLatin1(R"re(setupPanel\([^;]*?QStringLiteral\("([^"]+)"\)\s*\)\s*;)re"));
    QSet<QString> groups;
    QDirIterator it(QStringLiteral(KESTRUM_SOURCE_DIR "/app"), {QStringLiteral("*.cpp")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString text = readAll(it.next());
        for (const QRegularExpression* re : {&helpUrl, &facePanel})
            for (auto m = re->globalMatch(text); m.hasNext();) groups.insert(m.next().captured(1));
    }
    return groups;
}

}  // namespace

TEST(HelpPages, EveryLinkedGroupHasItsInstalledPage) {
    const QSet<QString> groups = linkedGroups();
    // Guards the patterns themselves: if they stopped matching, the set would be empty and the
    // loop below would pass without checking anything.
    for (const char* known : {"tonegroup", "colorgroup", "aicolor", "background-balancing"})
        EXPECT_TRUE(groups.contains(QLatin1String(known))) << known << " not found in the sources";
    const QString redirect = QStringLiteral(KESTRUM_RESOURCES_DIR "/help/assets/redirect/");
    const QString manual = readAll(redirect + QStringLiteral("lumorakestrumv4-manual.html"));
    for (const QString& group : groups) {
        const QUrl url = GenericToolWidget::helpUrl(group);
        // The leading slash makes the whole file name count: for aicolor the address must end in
        // /v4-help-aicolor.html.
        EXPECT_TRUE(url.toString().endsWith(QStringLiteral("/v4-help-%1.html").arg(group)))
            << url.toString().toStdString();
        EXPECT_TRUE(QFileInfo::exists(redirect + QStringLiteral("v4-help-%1.html").arg(group)))
            << "no help page for " << group.toStdString();
        EXPECT_TRUE(manual.contains(QStringLiteral("href=\"v4-help-%1.html\"").arg(group)))
            << "the manual's start page does not link the page of " << group.toStdString();
    }
}

TEST(HelpPages, EveryPictureAndPageAHelpPageNamesIsInstalled) {
    // A reference with a # in it, such as page.html#part, does not match and is not checked.
    const QRegularExpression reference(QString::fromLatin1(R"re((?:src|href)="([^"#]+)")re"));
    QDirIterator it(QStringLiteral(KESTRUM_RESOURCES_DIR "/help"), {QStringLiteral("*.html")},
                    QDir::Files, QDirIterator::Subdirectories);
    int pictures = 0;
    while (it.hasNext()) {
        const QString page = it.next();
        // References are relative to the page that names them, not to the help folder's root.
        const QDir folder = QFileInfo(page).dir();
        for (auto m = reference.globalMatch(readAll(page)); m.hasNext();) {
            const QString target = m.next().captured(1);
            if (target.contains(QLatin1Char(':'))) continue;  // a link to another site
            EXPECT_TRUE(QFileInfo::exists(folder.filePath(target)))
                << page.toStdString() << " names the missing " << target.toStdString();
            if (target.endsWith(QLatin1String(".png"))) ++pictures;
        }
    }
    // Counts references, not distinct files; zero would mean that no page was scanned or that the
    // pages lost their pictures.
    EXPECT_GT(pictures, 0) << "the panel pages show their panels";
}
