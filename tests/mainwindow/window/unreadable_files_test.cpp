// Files that cannot be read, opened in the main window on the real loader: each kind ends in the
// failure state (the film strip's broken picture with the reason, the view's notice, one message
// per opening batch), is left out of saving, and the photograph beside it opens and saves.
#include <tiffio.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QTest>
#include <iostream>
#include <vector>

#include "../../support/dng_writer.h"
#include "Environment.h"
#include "FileProblemsNotice.h"
#include "FilmStripItemDelegate.h"
#include "FilmStripWidget.h"
#include "ImageArea.h"
#include "LooksViewWidget.h"
#include "OpenFileManager.h"
#include "PageGridView.h"
#include "PresetManager.h"
#include "PresetWidget.h"
#include "UnreadableFilesReport.h"
#include "WaitingSpinnerWidget.h"
#include "window_support.h"

namespace {

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString writeAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return path;
}

// The first `fraction` of a file's bytes.
QString cut(const QString& from, const QString& to, double fraction) {
    const QByteArray bytes = readAll(from);
    return writeAll(to, bytes.left(int(bytes.size() * fraction)));
}

// The file with `count` bytes from `offset` on replaced by a pattern.
QString damaged(const QString& from, const QString& to, int offset, int count) {
    QByteArray bytes = readAll(from);
    for (int i = offset; i < offset + count && i < bytes.size(); ++i) bytes[i] = char(0x5a ^ i);
    return writeAll(to, bytes);
}

QString writeDng(const QDir& dir, const QString& name) {
    dng_writer::Options options;
    options.width = 96;
    options.height = 64;
    options.scene = [](int x, int) { return dng_writer::Rgb{0.1f + x * 0.004f, 0.2f, 0.3f}; };
    const QString path = dir.filePath(name);
    dng_writer::write(path.toStdString(), options);
    return path;
}

// An RGB TIFF in strips, its directory after the pixels.
QString writeTiff(const QDir& dir, const QString& name) {
    const QString path = dir.filePath(name);
    TIFF* t = TIFFOpen(path.toLocal8Bit().constData(), "w");
    const int w = 160, h = 120;
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, uint32_t(w));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, uint32_t(h));
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, uint16_t(3));
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_RGB));
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, uint32_t(8));
    std::vector<uint8_t> row(size_t(w) * 3);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            row[size_t(x) * 3] = uint8_t(x);
            row[size_t(x) * 3 + 1] = uint8_t(y * 2);
            row[size_t(x) * 3 + 2] = 90;
        }
        TIFFWriteScanline(t, row.data(), uint32_t(y), 0);
    }
    TIFFClose(t);
    return path;
}

struct Kind {
    QString name;  // of the file, as the window shows it
    QString path;
};

class UnreadableFilesTest : public WindowTest {
protected:
    // Every kind of file that cannot be read, made in the test's folder.
    QList<Kind> unreadableKinds() {
        const QDir dir(m_dir.path());
        QList<Kind> kinds;
        auto add = [&](const QString& path) { kinds.append({QFileInfo(path).fileName(), path}); };
        const QString jpeg = writePhoto(dir, "source.jpg", QSize(640, 480));
        add(cut(jpeg, dir.filePath("truncated.jpg"), 0.4));
        // The frame header claims no lines.
        QByteArray bytes = readAll(jpeg);
        const int sof = bytes.indexOf("\xFF\xC0");
        bytes[sof + 5] = 0;
        bytes[sof + 6] = 0;
        add(writeAll(dir.filePath("corrupt.jpg"), bytes));
        const QString png = dir.filePath("source.png");
        QImage(writePhoto(dir, "for-png.jpg", QSize(320, 240))).save(png);
        add(cut(png, dir.filePath("truncated.png"), 0.5));
        add(damaged(png, dir.filePath("corrupt.png"), 60, 200));
        const QString tiff = writeTiff(dir, "source.tif");
        add(cut(tiff, dir.filePath("truncated.tif"), 0.3));
        // The header's directory offset points nowhere.
        add(damaged(tiff, dir.filePath("corrupt.tif"), 4, 4));
        const QString heic = QStringLiteral(LMV_TEST_DATA_DIR) + "/images/gradient_64x48.heic";
        add(cut(heic, dir.filePath("truncated.heic"), 0.5));
        add(damaged(heic, dir.filePath("corrupt.heic"), 24, 64));
        const QString dng = writeDng(dir, "source.dng");
        add(cut(dng, dir.filePath("truncated.dng"), 0.3));
        add(damaged(dng, dir.filePath("corrupt.dng"), 4, 4));
        add(writeAll(dir.filePath("empty.jpg"), QByteArray()));
        add(writeAll(dir.filePath("letter.jpg"), "Dear reader, this is no photograph.\n"));
        dir.mkpath("folder.jpg");
        add(dir.filePath("folder.jpg"));
        // A link that leads nowhere cannot be read by anyone; a file without read permission
        // cannot be read by a user other than the super-user.
        QFile::link(dir.filePath("loop.jpg"), dir.filePath("loop.jpg"));
        add(dir.filePath("loop.jpg"));
        if (geteuid() != 0) {
            const QString locked = writePhoto(dir, "locked.jpg");
            QFile::setPermissions(locked, QFileDevice::Permissions());
            add(locked);
        }
        return kinds;
    }

    SharedLmvImage imageOf(const QString& path) const {
        for (const SharedLmvImage& image : m_window->openFileManager()->images())
            if (image->filePath() == path) return image;
        return {};
    }
    QModelIndex tileOf(const QString& path) const {
        const auto* list = WindowParts(m_window)->filmStripWidget->listView();
        const QStringList files = m_window->openFileManager()->files();
        return list->model()->index(files.indexOf(path), 0);
    }
    ImageArea* shownArea() const {
        const QList<ImageArea*> areas =
            WindowParts(m_window)->pageGridView->findChildren<ImageArea*>();
        for (ImageArea* area : areas)
            if (area->lmvImage() == m_window->currentImage()) return area;
        return nullptr;
    }
};

// Answers every message box with its default button and keeps what it said.
struct MessageLog {
    MessageLog() {
        timer.setInterval(20);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            texts << box->text() + "\n" + box->informativeText();
            box->defaultButton() ? box->defaultButton()->click() : box->accept();
        });
        timer.start();
    }
    QStringList texts;
    QTimer timer;
};

}  // namespace

TEST_F(UnreadableFilesTest, EachKindEndsInTheFailureStateAndIsLeftOutOfSaving) {
    const QDir dir(m_dir.path());
    const QString good = writePhoto(dir, "good.jpg");
    const QList<Kind> kinds = unreadableKinds();
    dir.mkpath("out");
    QSettings().setValue("bShouldUsePreservedSettings", true);
    QSettings().setValue("iSaveLocationOption", 1);
    QSettings().setValue("sCustomSaveLocation", dir.filePath("out"));
    MessageLog messages;
    LMVMainWindow* window = makeWindow({good});
    window->show();
    ASSERT_TRUE(waitForShown(window->openFileManager()->images().first()));

    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name.toStdString());
        const int before = messages.texts.size();
        // A folder alone stands for its files: this one comes with a photograph.
        const bool folder = QFileInfo(kind.path).isDir();
        window->addFiles(
            folder ? QStringList{kind.path, writePhoto(dir, "beside.jpg")} : QStringList{kind.path},
            true);
        const SharedLmvImage image = imageOf(kind.path);
        ASSERT_TRUE(image);
        // Made current by opening: the loader, the film strip and the view all find it.
        ASSERT_TRUE(waitFor([&] { return image->isUnreadable(); }, 5000))
            << "status " << image->loadStatus();
        const QString reason = image->unreadableReason();
        EXPECT_FALSE(reason.isEmpty());
        EXPECT_FALSE(reason.contains(m_dir.path())) << reason.toStdString();

        ASSERT_TRUE(waitFor([&] { return messages.texts.size() > before; }, 5000));
        EXPECT_EQ(messages.texts.size(), before + 1);
        const QString message = messages.texts.last();
        EXPECT_TRUE(message.startsWith("1 photo(s) cannot be read:\n" + kind.name + ": " + reason))
            << message.toStdString();

        const QModelIndex tile = tileOf(kind.path);
        ASSERT_TRUE(waitFor(
            [&] { return !tile.data(FilmStripItemDelegate::FailureRole).toString().isEmpty(); },
            5000));
        EXPECT_TRUE(tile.data(Qt::ToolTipRole).toString().contains(kind.name));

        ASSERT_TRUE(waitFor([&] { return window->currentImage() == image && shownArea(); }));
        ImageArea* area = shownArea();
        ASSERT_TRUE(waitFor([&] { return area->failureLabel()->isVisible(); }, 5000));
        EXPECT_TRUE(area->failureLabel()->text().contains(kind.name.toHtmlEscaped()));
        EXPECT_FALSE(area->spinner()->isVisible());
        std::cout << "  " << kind.name.toStdString() << ": " << reason.toStdString() << "\n";
    }
    // Nothing else was asked or said.
    EXPECT_EQ(messages.texts.size(), kinds.size());

    // Saving one that cannot be read says so and writes nothing.
    ASSERT_TRUE(window->currentImage()->isUnreadable());
    WindowParts(window)->actionSave->trigger();
    ASSERT_EQ(messages.texts.size(), kinds.size() + 1);
    EXPECT_EQ(messages.texts.last(), "Nothing was saved: the photo(s) cannot be read.\n");
    // Save All writes the two photographs that can be read, and blames nothing.
    WindowParts(window)->actionSaveAll->trigger();
    ASSERT_TRUE(waitFor([&] { return messages.texts.size() == kinds.size() + 2; }, 60000));
    const QString saved = messages.texts.last();
    EXPECT_TRUE(saved.startsWith("Corrections complete, 2 photo(s) saved.\n"))
        << saved.toStdString();
    EXPECT_FALSE(saved.contains("not saved")) << saved.toStdString();
    const QStringList written =
        QDir(dir.filePath("out")).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    ASSERT_EQ(written.size(), 2) << written.join(' ').toStdString();
    EXPECT_TRUE(written.at(0).startsWith("beside") && written.at(1).startsWith("good"));
    // The saved ones closed ("Close photo(s)"); those that cannot be read stay in the strip.
    EXPECT_EQ(window->openFileManager()->images().size(), kinds.size());
    for (const SharedLmvImage& image : window->openFileManager()->images())
        EXPECT_TRUE(image->isUnreadable()) << image->filePath().toStdString();
}

TEST_F(UnreadableFilesTest, ABatchGetsOneMessageGroupedByReasonAndTheOthersOpen) {
    const QDir dir(m_dir.path());
    const QString good = writePhoto(dir, "good.jpg");
    const QString empty1 = writeAll(dir.filePath("empty1.jpg"), QByteArray());
    const QString empty2 = writeAll(dir.filePath("empty2.png"), QByteArray());
    const QString letter = writeAll(dir.filePath("letter.jpg"), "no photograph\n");
    const QString gone = writePhoto(dir, "gone.jpg");
    MessageLog messages;
    LMVMainWindow* window = makeWindow();
    window->show();
    window->addFiles({empty1, good, letter, empty2, gone}, true);
    // A file removed after it was listed.
    ASSERT_TRUE(QFile::remove(gone));
    ASSERT_TRUE(waitFor([&] { return messages.texts.size() == 1; }, 30000));
    const SharedLmvImage photo = imageOf(good);
    window->openFileManager()->setCurrentFileIndex(1);
    ASSERT_TRUE(waitForShown(photo));
    for (const QString& path : {empty1, letter, empty2, gone})
        ASSERT_TRUE(waitFor([&] { return imageOf(path)->isUnreadable(); }, 5000))
            << path.toStdString();
    // Every batch of the report has settled: no further message is on its way.
    ASSERT_TRUE(test_support::waitForTimers(window->findChild<UnreadableFilesReport*>()));
    ASSERT_EQ(messages.texts.size(), 1) << messages.texts.join("\n----\n").toStdString();
    const QString message = messages.texts.first();
    EXPECT_TRUE(message.startsWith("4 photo(s) cannot be read:\n")) << message.toStdString();
    // The two empty files share their line.
    EXPECT_TRUE(message.contains(QRegularExpression("\nempty1.jpg, empty2.png: [^\n]*empty")))
        << message.toStdString();
    EXPECT_TRUE(message.contains("\nletter.jpg: ")) << message.toStdString();
    EXPECT_TRUE(message.contains("\ngone.jpg: No such file or directory")) << message.toStdString();
    EXPECT_TRUE(message.contains("left out when saving"));
    EXPECT_FALSE(photo->isUnreadable());
}

TEST_F(UnreadableFilesTest, FilesGivenAtStartGetTheMessageToo) {
    const QDir dir(m_dir.path());
    const QString good = writePhoto(dir, "good.jpg");
    const QString cut = writeAll(dir.filePath("cut.jpg"), QByteArray("\xff\xd8\xff\xe0", 4));
    MessageLog messages;
    LMVMainWindow* window = makeWindow({good, cut});
    window->show();
    ASSERT_TRUE(waitFor([&] { return messages.texts.size() == 1; }, 30000));
    EXPECT_TRUE(messages.texts.first().startsWith("1 photo(s) cannot be read:\ncut.jpg: "))
        << messages.texts.first().toStdString();
    EXPECT_TRUE(waitForShown(imageOf(good)));
}

TEST_F(UnreadableFilesTest, PresetAndLookFilesThatCannotBeReadAreNamedInTheirPanels) {
    const QString presets = Environment::presetsLocation();
    const QString cutPreset = QDir(presets).filePath("cut.preset");
    writeAll(cutPreset, "<?xml version=\"1.0\"?>\n<profiles version=\"7\">\n<group name=\"Cut");
    const QString looks = QDir::cleanPath(Environment::looksLocation() + "/Output/Broken");
    QDir().mkpath(looks);
    const QString catalogue = looks + "/localize.xml";
    writeAll(catalogue, "<looks><group><names><name lang=\"en\">Broken</name>");
    // A table that does not read is named once it has been read, off the GUI thread.
    const QString tables = QDir::cleanPath(Environment::looksLocation() + "/Output/Tables");
    QDir().mkpath(tables);
    const QString nan = tables + "/nan.cube";
    writeAll(nan, "LUT_3D_SIZE 2\n0 0 0\n1 0 0\n0 1 0\n1 1 0\n0 0 1\n1 0 1\nnan 1 1\n1 1 1\n");
    struct Cleanup {
        ~Cleanup() {
            QFile::remove(preset);
            QDir(folder).removeRecursively();
            QDir(tables).removeRecursively();
        }
        QString preset, folder, tables;
    } cleanup{cutPreset, looks, tables};

    LMVMainWindow* window = makeWindow();
    window->show();
    WindowParts ui(window);
    FileProblemsNotice* presetNotice = ui->presetWidget->readProblemsNotice();
    // Shown in the panel (the presets column itself shows in edit mode).
    EXPECT_FALSE(presetNotice->isHidden());
    EXPECT_TRUE(presetNotice->text().contains(cutPreset.toHtmlEscaped() + ", line 3"))
        << presetNotice->text().toStdString();
    ASSERT_EQ(presetNotice->problems().size(), 1);
    // The built-in presets and the rest of the folder load as ever.
    EXPECT_FALSE(window->presetManager()->groups().isEmpty());

    FileProblemsNotice* lookNotice = ui->looksViewWidget->readProblemsNotice();
    ASSERT_TRUE(waitFor([&] { return lookNotice->problems().size() == 2; }))
        << lookNotice->problems().join('\n').toStdString();
    EXPECT_TRUE(lookNotice->problems().first().startsWith(catalogue + ": line 1: "))
        << lookNotice->problems().first().toStdString();
    EXPECT_TRUE(lookNotice->problems().last().startsWith(nan + ": the table cannot be read: "))
        << lookNotice->problems().last().toStdString();
    EXPECT_TRUE(lookNotice->text().contains(catalogue.toHtmlEscaped()));
    EXPECT_FALSE(lookNotice->isHidden());
}
