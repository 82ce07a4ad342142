// Shows the tree drop-down filled as the input-look picker fills it, with the built-in sky and
// foliage groups, opens it and saves a picture of the screen: looks_picker_harness OUT.png
#include <QApplication>
#include <QPixmap>
#include <QScreen>
#include <QStandardItemModel>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>
#include <QWidget>

#include "Environment.h"
#include "LookDirectoryLoader.h"
#include "LookGroup.h"
#include "TreeComboBox.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    Environment::setBinDirectory(LMV_LIB_DIR);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("picker.png");
    QList<LookGroup*> groups;
    // Each folder gets its own loader, and the groups are appended in this order: sky, green,
    // brown. The titles below are matched by position, so the two lists must keep the same order.
    for (const auto& [folder, prefix] : {std::pair<const char*, const char*>{"/lut/sky", ""},
                                         {"/lut/foliage/green", "foliage/"},
                                         {"/lut/foliage/brown", "foliage/"}}) {
        LookDirectoryLoader loader(Environment::binDirectory() + QLatin1String(folder));
        loader.load(QLatin1String(prefix));
        groups += loader.groups();
    }
    QWidget window;
    window.setStyleSheet(QStringLiteral("background: #212329; color: #d6d9de;"));
    auto* layout = new QVBoxLayout(&window);
    auto* box = new TreeComboBox(&window);
    auto* model = new QStandardItemModel(box);
    const QStringList titles = {QStringLiteral("Sky"), QStringLiteral("Green foliage"),
                                QStringLiteral("Brown foliage")};
    for (int g = 0; g < groups.size(); ++g) {
        // With more than three groups, those from the fourth on show their own names.
        auto* group = new QStandardItem(g < titles.size() ? titles[g] : groups[g]->name());
        // Leaving out ItemIsSelectable makes the group row a heading that can be opened but not
        // chosen.
        group->setFlags(Qt::ItemIsEnabled);
        for (Look* look : groups[g]->looks()) {
            auto* item = new QStandardItem(look->name());
            // The guid under Qt::UserRole is the key findIndex looks for below; the recursive
            // match is needed because looks are children of group rows.
            item->setData(look->guid(), Qt::UserRole);
            item->setToolTip(look->name());
            group->appendRow(item);
        }
        model->appendRow(group);
    }
    box->setModel(model);
    // Needs at least one group and at least one look in the last of them.
    box->selectIndex(
        box->findIndex(groups.last()->looks().first()->guid(), Qt::UserRole, Qt::MatchRecursive));
    layout->addWidget(box);
    layout->addStretch();
    window.resize(320, 260);
    window.move(20, 20);
    window.show();
    QTimer::singleShot(400, box, [box] {
        box->showPopup();
        box->treeView()->expand(box->model()->index(1, 0));
    });
    // Fires 800 ms after the popup opens, leaving it time to paint. The screen is grabbed because
    // the popup is a window of its own; 400 x 320 covers the window, which ends near (340, 280).
    QTimer::singleShot(1200, &app, [&] {
        QGuiApplication::primaryScreen()->grabWindow(0, 0, 0, 400, 320).save(out);
        app.quit();
    });
    const int result = app.exec();
    qDeleteAll(groups);
    return result;
}
