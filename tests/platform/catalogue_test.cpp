// The look catalogue: identifiers, scanned folders, the cache, the aliases of the fixed
// built-in identifiers and the contexts attached to the runs of a stack.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

#include "LutCatalogue.h"
#include "ParametersLMStack.h"

namespace {

// Has a trailing slash because a bare fixture name is appended to it, while kShippedTables has
// none because it is passed as a catalogue root, in the same form as root(dir).
const std::string kFixtures = std::string(LMV_TEST_DATA_DIR) + "/luts/";
const std::string kShippedTables = std::string(LMV_TEST_DATA_DIR) + "/../../app/platform/lut";

// Binary mode keeps line ends and the binary tables byte for byte. A file that cannot be opened
// reads as an empty string, so a misspelt fixture name shows up later as a table that will not
// load, not as an error here.
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Copies a fixture to root/relative, making the folders.
void place(const QTemporaryDir& root, const std::string& relative,
           const std::string& fixture = "invert.cube") {
    const std::string path = root.path().toStdString() + "/" + relative;
    // An ofstream does not create folders, so the parent is made first. mkpath also succeeds when
    // the folder is already there, and the slash added above guarantees that rfind finds one.
    QDir().mkpath(QString::fromStdString(path.substr(0, path.rfind('/'))));
    // Opening for output truncates, so placing a second fixture at the same relative path replaces
    // the first. LoadsOnceAndRetriesFailures mends its broken table this way.
    std::ofstream(path, std::ios::binary) << readAll(kFixtures + fixture);
}

// An entry must sit under the MD5 of its relative path and also hold that exact path. Entries
// under a fixed identifier are therefore not found by this helper.
bool contains(const std::map<std::string, std::string>& map, const std::string& relative) {
    auto found = map.find(md5(relative));
    return found != map.end() && found->second == relative;
}

std::string root(const QTemporaryDir& dir) {
    return dir.path().toStdString();
}

}  // namespace

TEST(CatalogueMd5, DigestsOfText) {
    EXPECT_EQ(md5("Group/Clear.cube"), "850595f3dcf2e5cd5b55583e377d47fb");
    EXPECT_EQ(md5(""), "d41d8cd98f00b204e9800998ecf8427e");
    MD5 pieces;
    // Until finalize() has run there is no digest, and hexdigest() gives an empty string.
    EXPECT_EQ(pieces.hexdigest(), "");
    // The 16 characters are fed as 6 and 10, through the char and the unsigned char overloads, and
    // must give the same digest as one call with the whole text.
    pieces.update("Group/", 6);
    pieces.update(reinterpret_cast<const unsigned char*>("Clear.cube"), 10);
    pieces.finalize();
    EXPECT_EQ(pieces.hexdigest(), md5("Group/Clear.cube"));
    std::ostringstream out;
    out << pieces;
    EXPECT_EQ(out.str(), pieces.hexdigest());
    // string() holds the raw digest bytes, not hex digits: the digest of "abc" begins 9001, so the
    // first two bytes are 0x90 and 0x01. This constructor needs no finalize() call.
    EXPECT_EQ(MD5("abc").string().substr(0, 2), std::string("\x90\x01", 2));
}

TEST(Catalogue, ScansOneFolderLevelBelowEachScannedFolder) {
    QTemporaryDir builtIn, user;
    place(builtIn, "Group/Clear.cube");
    place(builtIn, "Clear.cube");  // directly in the root: not catalogued
    place(builtIn, "Group/Sub/Deep.cube");
    place(builtIn, "Group/readme.txt");
    // Accepted although it lies two folders down, because foliage is itself a scanned folder and
    // Group is the one level below it. Group/Sub/Deep.cube has the same depth but no such parent.
    // The upper-case extension must match too.
    place(builtIn, "foliage/Group/B.3DL");
    place(user, "Output/My Looks/C.3dl");
    place(user, "Input/G/A.m3d", "invert.m3d");
    place(user, "Output/Group/Sub/Deep.cube");
    // Other is not one of the scanned user folders, so even a valid table one level below it is
    // left out.
    place(user, "Other/G/X.cube");
    LutCatalogue catalogue(root(builtIn), root(user));
    EXPECT_TRUE(contains(catalogue.builtInMap(), "Group/Clear.cube"));
    EXPECT_TRUE(contains(catalogue.builtInMap(), "foliage/Group/B.3DL"));
    EXPECT_EQ(catalogue.builtInMap().size(), 2u);
    EXPECT_TRUE(contains(catalogue.userMap(), "Output/My Looks/C.3dl"));
    EXPECT_TRUE(contains(catalogue.userMap(), "Input/G/A.m3d"));
    EXPECT_EQ(catalogue.userMap().size(), 2u);

    // The list covers the user tables only: two entries, although the built-in map holds two more.
    // It holds identifiers, so the sort order is that of the digests, not of the file names.
    std::vector<std::string> list = catalogue.GetListOfLuts();
    EXPECT_EQ(list.size(), 2u);
    EXPECT_TRUE(std::is_sorted(list.begin(), list.end()));
    EXPECT_EQ(catalogue.getLutFolder(true), root(user) + "/Input");
}

TEST(Catalogue, OverLongRelativePathsAreSkipped) {
    QTemporaryDir builtIn, user;
    // Each name stays within the usual limit of 255 bytes, so the file can be created, but the
    // relative path comes to 7 + 250 + 1 + 255 = 513 characters. The short path beside it shows
    // that the scan goes on after skipping one.
    const std::string group(250, 'g'), file = std::string(250, 'f') + ".cube";
    place(user, "Output/" + group + "/" + file);
    place(user, "Output/G/short.cube");
    LutCatalogue catalogue(root(builtIn), root(user));
    EXPECT_EQ(catalogue.userMap().size(), 1u);
    EXPECT_TRUE(contains(catalogue.userMap(), "Output/G/short.cube"));
}

TEST(Catalogue, LoadsOnceAndRetriesFailures) {
    QTemporaryDir builtIn, user;
    place(builtIn, "Group/Clear.cube");
    place(builtIn, "Group/Broken.cube", "domain_without_break.cube");
    place(builtIn, "Group/Gone.dat", "invert.dat");
    LutCatalogue catalogue(root(builtIn), root(user));
    // Not in the user catalogue, and unknown identifiers give null.
    EXPECT_EQ(catalogue.getLut_builtIn(md5("Group/Clear.cube"), false), nullptr);
    EXPECT_EQ(catalogue.getLut_builtIn("00000000000000000000000000000000", true), nullptr);
    // The flag chooses the map: true looks in the built-in one, false in the user one. The same
    // identifier gave null with false just above.
    LutContext* first = catalogue.getLut_builtIn(md5("Group/Clear.cube"), true);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->table->lutsize, 16);
    EXPECT_EQ(std::string(first->table->path), root(builtIn) + "/Group/Clear.cube");
    // The same pointer, not merely an equal table, shows that the second request came from the
    // cache. The size of 1 also shows that the two failed requests before it added nothing.
    EXPECT_EQ(catalogue.getLut_builtIn(md5("Group/Clear.cube"), true), first);
    EXPECT_EQ(catalogue.cache().size(), 1u);

    // A file deleted after the scan gives null and leaves nothing in the cache.
    QFile::remove(QString::fromStdString(root(builtIn) + "/Group/Gone.dat"));
    EXPECT_EQ(catalogue.getLut_builtIn(md5("Group/Gone.dat"), true), nullptr);
    // A read failure is not remembered: once the file is mended it loads.
    const std::string broken = md5("Group/Broken.cube");
    EXPECT_EQ(catalogue.getLut_builtIn(broken, true), nullptr);
    EXPECT_EQ(catalogue.cache().size(), 1u);
    // The identifier depends on the path and not on the contents, so the mended file answers to
    // the same one without a new catalogue.
    place(builtIn, "Group/Broken.cube", "domain_after_size.cube");
    EXPECT_NE(catalogue.getLut_builtIn(broken, true), nullptr);
    EXPECT_EQ(catalogue.cache().size(), 2u);
    catalogue.DestroyLuts();
    EXPECT_TRUE(catalogue.cache().empty());
}

TEST(Catalogue, UserMissRescansACopy) {
    QTemporaryDir builtIn, user;
    // Built while the user folder is still empty, so the table placed later can only be found by a
    // fresh scan.
    LutCatalogue catalogue(root(builtIn), root(user));
    EXPECT_TRUE(catalogue.GetListOfLuts().empty());
    place(user, "Input/New/Late.cube");
    // The object's map stays as it was; the request still finds the new file.
    EXPECT_NE(catalogue.getLut_builtIn(md5("Input/New/Late.cube"), false), nullptr);
    // Has to be checked before the next GetListOfLuts(), which refills an empty map and would hide
    // whether getLut_builtIn had changed it.
    EXPECT_TRUE(catalogue.userMap().empty());
    // An empty user map is filled again by the list.
    EXPECT_EQ(catalogue.GetListOfLuts(), std::vector<std::string>{md5("Input/New/Late.cube")});
}

TEST(Catalogue, ShippedTablesAndAliasesOfTheFixedIdentifiers) {
    QTemporaryDir user;
    LutCatalogue catalogue(kShippedTables, root(user));
    EXPECT_TRUE(contains(catalogue.builtInMap(), "sky/Sky.cube"));
    for (const auto& alias : LutCatalogue::builtInAliases()) {
        auto found = catalogue.builtInMap().find(alias.first);
        // A fatal check, because the next line dereferences the iterator. contains() would not do
        // here, since it looks under the digest of the path and these entries sit under fixed
        // identifiers.
        ASSERT_NE(found, catalogue.builtInMap().end()) << alias.first;
        EXPECT_EQ(found->second, alias.second);
        LutContext* context = catalogue.getLut_builtIn(alias.first, true);
        ASSERT_NE(context, nullptr) << alias.second;
        EXPECT_EQ(context->table->lutsize, 16);
    }
    // Green foliage keeps neutral grey and changes a leaf green.
    LutContext* green = catalogue.getLut_builtIn("7215dd55be396c262099798f7d37f084", true);
    ASSERT_NE(green, nullptr);
    // Two RGB pixels, a neutral grey and a leaf green, passed as one row of 6 bytes, 2 pixels wide
    // and 1 high. The table is applied in place, so the checks read the same array.
    uint8_t px[6] = {128, 128, 128, 60, 140, 50};
    apply_lut_lmv(green, px, 6, 2, 1, false, false, false, 2, 100);
    EXPECT_NEAR(px[0], 128, 1);
    EXPECT_NEAR(px[1], 128, 1);
    EXPECT_LT(px[3], 60);
    EXPECT_GT(px[4], 140);
}

TEST(Catalogue, FillsTheContextsOfEveryRun) {
    QTemporaryDir builtIn, user;
    // The two foliage files must have exactly these paths, because the fixed identifiers set below
    // resolve to them. Elsewhere their slots would stay null.
    place(builtIn, "foliage/green/Green.cube");
    place(builtIn, "foliage/brown/Brown.cube", "swap_rg.itx");
    place(builtIn, "sky/Sky.cube");
    place(builtIn, "skin/Tone.cube", "domain_after_size.cube");
    place(user, "Input/G/In.cube");
    place(user, "Output/G/Out.m3d", "invert.m3d");
    // The catalogue asks this callback which table belongs to a skin tone type. Type 3 is the only
    // one given a table here.
    LutCatalogue catalogue(root(builtIn), root(user), [](int type) {
        return type == 3 ? md5("skin/Tone.cube") : std::string(32, '0');
    });
    ParametersLMStack stack(2);
    ParametersLM& a = stack.layers[0];
    a.inLUT = ParametersLM::guidFromString(md5("Input/G/In.cube"));
    a.outLUT = ParametersLM::guidFromString(md5("Output/G/Out.m3d"));
    a.bBuiltinInLutSky = true;
    a.guidBuiltinInlutSky = ParametersLM::guidFromString(md5("sky/Sky.cube"));
    a.bBuiltinInLutFoliage = true;
    a.guidBuiltinInlutFoliageGreen =
        ParametersLM::guidFromString("7215dd55be396c262099798f7d37f084");
    a.guidBuiltinInlutFoliageBrown =
        ParametersLM::guidFromString("a5dc5b180d3e730407cdf780dd7e3a8c");
    a.iSkintoneType = 3;
    a.iSkintoneStrengthLut = 40;
    a.bSplitColor = true;
    a.iSplitColorWarm = -20;
    ParametersLM& b = stack.layers[1];
    // The type alone is not enough: with a strength of 0 the skin tone slot must stay null,
    // although the first run loads a table for the same type.
    b.iSkintoneType = 3;
    b.iSkintoneStrengthLut = 0;
    for (LutContext*& c : b.lutContexts)
        c = reinterpret_cast<LutContext*>(&b);  // stale references are replaced
    catalogue.fillLutContextsInParams(&stack);

    EXPECT_NE(a.lutContexts[LUT_INPUT], nullptr);
    EXPECT_NE(a.lutContexts[LUT_OUTPUT], nullptr);
    EXPECT_NE(a.lutContexts[LUT_SKY], nullptr);
    EXPECT_NE(a.lutContexts[LUT_FOLIAGE_GREEN], nullptr);
    EXPECT_NE(a.lutContexts[LUT_FOLIAGE_BROWN], nullptr);
    // Guards against both slots being filled from one identifier.
    EXPECT_NE(a.lutContexts[LUT_FOLIAGE_GREEN], a.lutContexts[LUT_FOLIAGE_BROWN]);
    EXPECT_NE(a.lutContexts[LUT_SKINTONE_TYPE], nullptr);
    // No table ships for the split-colour identifiers: the slot stays empty.
    EXPECT_EQ(a.lutContexts[LUT_SPLIT_WARM], nullptr);
    EXPECT_EQ(a.lutContexts[LUT_SPLIT_COLD], nullptr);
    for (LutContext* c : b.lutContexts) EXPECT_EQ(c, nullptr);
    const size_t cached = catalogue.cache().size();
    // Input, output, sky, green, brown and skin tone. Three of these files are copies of the same
    // fixture, so the cache counts identifiers and not distinct contents. The second fill must
    // reuse all six.
    EXPECT_EQ(cached, 6u);
    catalogue.fillLutContextsInParams(&stack);
    EXPECT_EQ(catalogue.cache().size(), cached);
}
