// The looks model: rows, order, current look, one open group at a time and the thumbnails
// rendered by a real processor on a small photograph.
#include <gtest/gtest.h>

#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThreadPool>

#include "Environment.h"
#include "LookGroup.h"
#include "LooksModel.h"
#include "ParamFunctions.h"
#include "QLMVParams.h"
#include "looks_support.h"

using looks_test::waitUntil;

namespace {

// The path is relative to the looks location, and the name is stored under the "user" key.
Look* newLook(const QString& name, const QString& relativePath) {
    return new Look(relativePath, {{"user", name}});
}

// Groups over real tables in the looks location: each look inverts or darkens a channel.
struct Fixture {
    // The tables are written before the looks that point to them. By the tables alone, the
    // photograph's colour (180, 120, 60) becomes about (75, 120, 60) with red.cube, (180, 120,
    // 195) with blue.cube and (54, 36, 18) with dark.cube, so the pictures can be told apart by
    // one pixel.
    Fixture() {
        const QString looks = Environment::looksLocation();
        looks_test::write(looks, "Output/A/red.cube",
                          looks_test::cube(2, [](double& r, double&, double&) { r = 1 - r; }));
        looks_test::write(looks, "Output/A/blue.cube",
                          looks_test::cube(2, [](double&, double&, double& b) { b = 1 - b; }));
        looks_test::write(looks, "Output/B/dark.cube",
                          looks_test::cube(2, [](double& r, double& g, double& b) {
                              r *= 0.3;
                              g *= 0.3;
                              b *= 0.3;
                          }));
        a = new LookGroup("A");
        a->appendLook(newLook("Red", "Output/A/red.cube"));
        a->appendLook(newLook("Blue", "Output/A/blue.cube"));
        b = new LookGroup("B");
        b->appendLook(newLook("Dark", "Output/B/dark.cube"));
        // Twin shares Red's table but sits in the other group, so the tests can check that both
        // rows end up with the same picture.
        b->appendLook(newLook("Twin", "Output/A/red.cube"));
        photo = dir.filePath("photo.jpg");
        QImage image(240, 160, QImage::Format_RGB32);
        // One flat colour, so any pixel away from the edges stands for the whole thumbnail.
        image.fill(QColor(180, 120, 60));
        image.save(photo, "JPG");
    }
    // The order matters: the model goes first, the global pool then finishes its work and queued
    // events run, and only after that are the groups deleted. Deleting the groups earlier could
    // let a late result meet a look that is gone.
    ~Fixture() {
        delete model;
        QThreadPool::globalInstance()->waitForDone();
        looks_test::processQueued();
        delete a;
        delete b;
    }
    QTemporaryDir dir;
    QString photo;
    LookGroup* a;
    LookGroup* b;
    // Made by the member initialiser, so it exists before the constructor body runs, but it stays
    // empty until a test calls setGroups.
    LooksModel* model = new LooksModel;
};

// A picture alone is not enough: a look can carry one while its loading indicator is still on, so
// both are checked.
bool rendered(const QModelIndex& index) {
    Look* look = index.data(Qt::UserRole + 1).value<Look*>();
    return look && !look->loadingIndicator() && !look->thumbnail().isNull();
}

}  // namespace

TEST(LooksModel, GroupsAreSortedWithMyLooksLastAndRowsCarryTheirObjects) {
    LookGroup zeta("Zeta"), mine("My Looks"), alpha("alpha");
    auto* look = new Look;
    look->setName("One", "user");
    alpha.appendLook(look);
    LooksModel model;
    // Handed over out of order on purpose. The expected order puts "Zeta" before "alpha", since
    // capitals compare lower than small letters, and "My Looks" last although M comes before Z.
    model.setGroups({&mine, &alpha, &zeta});
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.index(0, 0).data().toString(), QStringLiteral("Zeta"));
    EXPECT_EQ(model.index(1, 0).data().toString(), QStringLiteral("alpha"));
    EXPECT_EQ(model.index(2, 0).data().toString(), QStringLiteral("My Looks"));
    EXPECT_EQ(model.groups(), (QList<LookGroup*>{&zeta, &alpha, &mine}));
    const QModelIndex row = model.index(0, 0, model.index(1, 0));
    EXPECT_EQ(row.data(Qt::UserRole + 1).value<Look*>(), look);
    EXPECT_EQ(row.data(Qt::ToolTipRole).toString(), QStringLiteral("One"));
    EXPECT_EQ(model.flags(row), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    // indexForLook searches the whole model, while indexFor looks only below the parent it is
    // given, so asking under Zeta finds nothing.
    EXPECT_EQ(model.indexForLook(look), row);
    EXPECT_EQ(model.indexFor(look, model.index(1, 0)), row);
    EXPECT_FALSE(model.indexFor(look, model.index(0, 0)).isValid());
    EXPECT_EQ(model.findGroup("alpha"), model.index(1, 0));

    // Looks that come and go follow their group; a look of a group without a row adds nothing.
    auto* added = new Look;
    alpha.appendLook(added);
    EXPECT_EQ(model.rowCount(model.index(1, 0)), 2);
    LookGroup stranger("Stranger");
    auto* lost = new Look;
    // Sets only the look's link to its group; the look is not appended there, so the test deletes
    // it itself.
    lost->setGroup(&stranger);
    EXPECT_FALSE(model.addLook(lost).isValid());
    delete lost;
    // Row 0 is the first look, so the one appended later remains.
    alpha.removeLook(model.index(1, 0, model.index(1, 0)));
    EXPECT_EQ(model.rowCount(model.index(1, 0)), 1);

    // A second fill drops the first groups' connections.
    model.setGroups({&zeta});
    // alpha has no row any more. A connection left from the first fill would still bring this look
    // to the model, so both the top level and Zeta's row are counted.
    alpha.appendLook(new Look);
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.rowCount(model.index(0, 0)), 0);
    QSignalSpy current(&model, &LooksModel::currentLookChanged);
    model.setCurrentLook(QModelIndex());
    model.setCurrentLook(QModelIndex());
    EXPECT_EQ(current.count(), 2) << "also when unchanged";
}

TEST(LooksModel, JobsRenderEachLookAloneAtFullStrength) {
    Fixture f;
    f.model->setGroups({f.a, f.b});
    // A group row, an invalid index and Red's own row go in; two jobs are expected, Red's first.
    const QList<ThumbnailInfo> jobs = f.model->computeParamsToApply(
        {f.model->index(0, 0), QModelIndex(), f.model->index(0, 0, f.model->index(0, 0))});
    ASSERT_EQ(jobs.size(), 2);
    const LMVParams& layer = jobs[0].params->params[0];
    EXPECT_EQ(jobs[0].uid.toString(), f.a->looks()[0]->guid());
    EXPECT_EQ(jobs[0].params->count(), 4);
    EXPECT_TRUE(layer.bGroupLooks && layer.boutLUT);
    EXPECT_EQ(layer.iOutLUTstrength, 100);
    EXPECT_EQ(layer.iOutLUTsaturation, 0);
    EXPECT_EQ(layer.lmOpacity, 100);
    EXPECT_FALSE(layer.bGroupTone);
    EXPECT_EQ(QString::fromStdString(stringFromGuid(layer.outLUT)), f.a->looks()[0]->guid());
    // Each job owns a separate parameter stack, so changing one cannot alter what another renders.
    EXPECT_NE(jobs[0].params.data(), jobs[1].params.data());
    EXPECT_TRUE(f.model->imageLoaded().isEmpty()) << "no group is open";
}

TEST(LooksModel, OpeningAGroupRendersItsLooksOnceAndClosesTheOther) {
    Fixture f;
    f.model->setGroups({f.a, f.b});
    const QModelIndex A = f.model->index(0, 0), B = f.model->index(1, 0);
    // Opened through the group object and not through the model, so the setting checked next shows
    // that the model follows its groups. The photograph comes afterwards, which makes A the group
    // open at load time.
    f.a->expand();
    EXPECT_EQ(QSettings().value("expandedLookGroup").toString(), QStringLiteral("A"));
    f.model->startThumbnailsProcessing(f.photo, nullptr);
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(
            f.model->index(i, 0, A).data(Qt::UserRole + 1).value<Look*>()->loadingIndicator());
    ASSERT_TRUE(waitUntil(
        [&] { return rendered(f.model->index(0, 0, A)) && rendered(f.model->index(1, 0, A)); }));
    // Kept as values, so they can be compared after A has been closed.
    const QImage red = f.a->looks()[0]->thumbnail(), blue = f.a->looks()[1]->thumbnail();
    EXPECT_NE(red.pixelColor(10, 10), blue.pixelColor(10, 10)) << "each look renders its own table";
    EXPECT_FALSE(rendered(f.model->index(0, 0, B)));

    f.b->expand();
    EXPECT_FALSE(f.a->isExpanded()) << "one group open at a time";
    EXPECT_EQ(QSettings().value("expandedLookGroup").toString(), QStringLiteral("B"));
    EXPECT_EQ(f.a->looks()[0]->thumbnail(), red) << "the closed group's thumbnails stay";
    ASSERT_TRUE(waitUntil(
        [&] { return rendered(f.model->index(0, 0, B)) && rendered(f.model->index(1, 0, B)); }));
    EXPECT_EQ(f.b->looks()[1]->thumbnail().pixelColor(10, 10), red.pixelColor(10, 10))
        << "a look with the same table gets the same picture";
    // By the tables alone, Dark's (54, 36, 18) gives a qGray of 39 and Red's (75, 120, 60) gives
    // 95, a gap wide enough to survive JPEG and scaling losses.
    EXPECT_LT(qGray(f.b->looks()[0]->thumbnail().pixel(10, 10)), qGray(red.pixel(10, 10)));

    // With the worker stopped the queue shows what is asked for: A, open at load time, is
    // queued again; B, queued since the start, is not.
    f.model->thumbnailProcessor()->stop(true);
    f.a->expand();
    EXPECT_EQ(f.model->thumbnailProcessor()->pendingJobs(), 2);
    f.b->expand();
    // Still A's two jobs; queuing B again as well would make four.
    EXPECT_EQ(f.model->thumbnailProcessor()->pendingJobs(), 2);
    f.model->thumbnailProcessor()->stop(true);
}

TEST(LooksModel, ResultsOfAnEarlierPhotographAreDropped) {
    Fixture f;
    f.model->setGroups({f.a});
    const QModelIndex red = f.model->index(0, 0, f.model->index(0, 0));
    f.model->startThumbnailsProcessing(f.photo, nullptr);
    const QString guid = f.a->looks()[0]->guid();
    // The guid matches a look here, so the photograph's path is the only reason to drop this
    // result.
    f.model->setThumbnailAsync(guid, QImage(4, 4, QImage::Format_RGB32), "/other/photo.jpg", false);
    EXPECT_TRUE(red.data(Qt::UserRole + 1).value<Look*>()->thumbnail().isNull());
    f.model->setThumbnailAsync(guid, QImage(4, 4, QImage::Format_RGB32), f.photo, false);
    EXPECT_TRUE(rendered(red));
    // Both calls on a group row have to be harmless. They come before the spy is made, so they do
    // not enter its count.
    f.model->setThumbnail(f.model->index(0, 0), QImage(2, 2, QImage::Format_RGB32), false);
    f.model->setFavorite(f.model->index(0, 0), true);
    QSignalSpy changed(f.model, &QAbstractItemModel::dataChanged);
    f.model->setFavorite(red, true);
    // Setting the same value again emits nothing, which keeps the count at one.
    f.model->setFavorite(red, true);
    ASSERT_EQ(changed.count(), 1);
    // An empty role list tells views that every role may have changed.
    EXPECT_TRUE(changed[0][2].value<QVector<int>>().isEmpty());
}
