// The built-in tables: the manifest and layouts agree with the generated pack in every file.
#include "tests/stage/FacePackTestSupport.h"
#include "tests/support/FacePackHome.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>

namespace
{

namespace fs = std::filesystem;
using gstk::face::faceFiles;
using gstk::face::faceLayouts;
using gstk::face::LayoutItem;

// From frame 0 to 10 the fade is (10 - frame) / 11, so frame 0 is already at 10/11 and frame 10
// reaches 0. A negative frame means at rest with full strength, and frames past 10 stay at 0
// instead of going negative.
TEST (LiftFade, FallsByAnEleventhPerFrame)
{
    struct Case
    {
        int frame;
        float fade;
    };
    const Case cases[] { { -1, 1.0f }, { 0, 10.0f / 11.0f }, { 9, 1.0f / 11.0f }, { 10, 0.0f }, { 99, 0.0f } };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (gstk::face::liftFade (c.frame), c.fade) << c.frame;
}

// The lookup compares whole names with their case and returns the first match. The results are
// compared as pointers, which tells the first "knob.webp" from the duplicate in the third place.
TEST (FindLayoutItem, ExactNameFirstMatch)
{
    const LayoutItem items[] { { "knob.webp", 1, 2, 3, 4 }, { "Knob.webp", 5, 6, 7, 8 }, { "knob.webp", 9, 9, 9, 9 } };
    const gstk::face::FaceLayout layout { "test", items, 3, nullptr, 0 };
    EXPECT_EQ (gstk::face::findLayoutItem (layout, "knob.webp"), &items[0]);
    EXPECT_EQ (gstk::face::findLayoutItem (layout, "Knob.webp"), &items[1]);
    EXPECT_EQ (gstk::face::findLayoutItem (layout, "knob"), nullptr);
    EXPECT_EQ (gstk::face::findLayoutItem (layout, "knob.webpx"), nullptr);
    EXPECT_EQ (gstk::face::findLayoutItem (layout, "KNOB.webp"), nullptr);
    EXPECT_EQ (gstk::face::findLayoutItem (layout, ""), nullptr);
    // A layout with no items may carry a null pointer, so the search has to go by the count and
    // not touch the array.
    const gstk::face::FaceLayout empty { "empty", nullptr, 0, nullptr, 0 };
    EXPECT_EQ (gstk::face::findLayoutItem (empty, "knob.webp"), nullptr);
}

// The arrays are indexed by face id: 0 is the shared folder, 1 to 8 are the faces, 9 holds the
// ships and 10 the strip. A table that gains or loses rows needs its numbers changed here too.
TEST (FacePackTables, RowCountsOfEveryFace)
{
    const std::size_t manifest[] { 12, 194, 190, 194, 190, 194, 190, 194, 190, 64, 10 };
    const std::size_t layout[] { 25, 216, 212, 216, 212, 216, 212, 216, 212, 64, 28 };
    const char* folders[] { "shared", "6L6_pp", "6L6_se", "EL34_pp", "EL34_se", "EL84_pp", "EL84_se", "KT88_pp", "KT88_se", "ships", "strip" };
    std::size_t counts[11] {};
    std::uint64_t lastFace = 0;
    for (std::size_t i = 0; i < gstk::face::faceFileCount; ++i)
    {
        // This must stop the test rather than just report, because the id is used as an index into
        // the eleven counters below.
        ASSERT_LT (faceFiles[i].faceId, 11u);
        // Equal ids are allowed, smaller ones are not, so all rows of one face lie together.
        ASSERT_GE (faceFiles[i].faceId, lastFace) << "manifest rows in face order";
        lastFace = faceFiles[i].faceId;
        ++counts[faceFiles[i].faceId];
    }
    for (std::size_t f = 0; f < 11; ++f)
    {
        EXPECT_EQ (counts[f], manifest[f]) << f;
        EXPECT_EQ (faceLayouts[f].itemCount, layout[f]) << f;
        EXPECT_EQ (faceLayouts[f].folder, folders[f]);
        // Only the ships have extra rows, the nozzle points. The 104 follow from the stems tested
        // further down: six stems with 3 rows and two with 4 make 26 per width, and four widths
        // give 104.
        EXPECT_EQ (faceLayouts[f].extraCount, f == 9 ? 104u : 0u) << f;
    }
}

// Compares a face's layout with the expected rows position by position, so a change of order fails
// as well as a change of value.
void expectRows (std::uint64_t faceId, const std::vector<LayoutItem>& expected)
{
    // Ends the helper on a different count, since the loop would otherwise read past the end of
    // the shorter table. The calling test still continues with its next call.
    ASSERT_EQ (faceLayouts[faceId].itemCount, expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
    {
        const auto& a = faceLayouts[faceId].items[i];
        const auto& b = expected[i];
        EXPECT_TRUE (a.name == b.name && a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h) << "row " << i << " " << a.name;
    }
}

// Every field is compared as a plain number, because not all rows are rectangles: the hit_label
// rows have negative values in the third place, such as -36 for hit_label_6L6.
TEST (FacePackTables, SharedAndStripRowsAsDocumented)
{
    expectRows (0, { { "knob_tight.webp", 1278, 1060, 158, 158 }, { "knob_depth.webp", 1490, 1060, 160, 158 },
                     { "knob_presence.webp", 1704, 1060, 162, 158 }, { "knob_volume.webp", 1940, 1046, 194, 188 },
                     { "toggle_mode.webp", 1096, 1032, 166, 254 }, { "toggle_power.webp", 1838, 1202, 160, 220 },
                     { "pilot.webp", 284, 1030, 2020, 410 }, { "lift_empty.webp", 824, 292, 908, 652 },
                     { "toggle_class", 958, 1080, 84, 152 }, { "knob_tube", 640, 1030, 216, 208 },
                     { "lever_supply", 598, 764, 214, 200 }, { "lever_iron", 1748, 764, 214, 200 },
                     { "hit_icon_pp", 958, 990, 86, 92 }, { "hit_icon_se", 980, 1232, 46, 92 },
                     { "hit_icon_pentode", 1100, 984, 106, 106 }, { "hit_icon_triode", 1102, 1226, 96, 104 },
                     { "hit_dial_tube", 753, 1138, 89, 182 }, { "hit_label_6L6", -53, -70, -36, 142 },
                     { "hit_label_EL34", -19, -36, -1, 140 }, { "hit_label_EL84", 18, -1, 35, 139 },
                     { "hit_label_KT88", 53, 35, 70, 141 }, { "sky_a.webp", 0, 0, 2560, 1440 },
                     { "planet_cover.webp", 0, 104, 1052, 542 }, { "planet_skybg.webp", 0, 104, 1052, 542 },
                     { "planet_light.webp", 0, 104, 1052, 542 } });
    expectRows (10, { { "strip_cold.webp", 0, 0, 2104, 252 }, { "knob_tight.webp", 970, 92, 94, 94 },
                      { "knob_depth.webp", 1124, 92, 94, 94 }, { "knob_presence.webp", 1280, 92, 94, 94 },
                      { "knob_volume.webp", 1436, 92, 94, 94 }, { "knob_tube.webp", 516, 70, 176, 152 },
                      { "toggle_class.webp", 746, 64, 88, 156 }, { "toggle_mode.webp", 848, 66, 90, 152 },
                      { "slider_supply.webp", 1608, 114, 160, 70 }, { "slider_iron.webp", 1784, 114, 160, 70 },
                      { "hit_knob_tight", 970, 92, 94, 94 }, { "hit_knob_depth", 1124, 92, 94, 94 },
                      { "hit_knob_presence", 1280, 92, 94, 94 }, { "hit_knob_volume", 1436, 92, 94, 94 },
                      { "hit_knob_tube", 522, 72, 158, 148 }, { "hit_toggle_class", 740, 82, 62, 108 },
                      { "hit_toggle_mode", 842, 82, 62, 108 }, { "hit_slider_supply", 1596, 114, 156, 50 },
                      { "hit_slider_iron", 1772, 114, 154, 50 }, { "hit_icon_pp", 744, 40, 52, 54 },
                      { "hit_icon_se", 754, 158, 32, 56 }, { "hit_icon_pentode", 838, 32, 70, 70 },
                      { "hit_icon_triode", 838, 152, 64, 68 }, { "hit_dial_tube", 600, 150, 62, 127 },
                      { "hit_label_6L6", -61, -81, -40, 104 }, { "hit_label_EL34", -20, -40, 0, 103 },
                      { "hit_label_EL84", 20, 0, 41, 103 }, { "hit_label_KT88", 61, 41, 81, 104 } });
}

TEST (FacePackTables, SixL6PushPullKeepsItsDocumentedRows)
{
    struct Case
    {
        const char* name;
        LayoutItem row;
    };
    // The name inside each row is left empty, as the wanted name stands in the case itself. Supply
    // XL and M have the same rectangle, which lets a reader place any size by one row. The two
    // all-zero rows at the end stand for frames that have no picture.
    const Case cases[] { { "cold.webp", { "", 0, 0, 2560, 1440 } }, { "size_supply_XL.webp", { "", 416, 330, 616, 612 } },
                         { "sil_supply_M.webp", { "", 416, 330, 616, 612 } }, { "size_iron_S.webp", { "", 1536, 330, 592, 612 } },
                         { "silhouette.webp", { "", 252, 430, 2056, 948 } }, { "silhouette_empty.webp", { "", 252, 430, 2056, 948 } },
                         { "sil_lift.webp", { "", 982, 428, 596, 538 } }, { "lift_f00..f09.webp", { "", 824, 292, 908, 652 } },
                         { "lift_own", { "", 950, 408, 768, 534 } }, { "xlift_supply_M_f09.webp", { "", 0, 0, 0, 0 } },
                         { "xsil_iron_XL_f07.webp", { "", 0, 0, 0, 0 } } };
    for (const auto& c : cases)
    {
        const auto& r = gstk::test::row (1, c.name);
        EXPECT_TRUE (r.name == c.name && r.x == c.row.x && r.y == c.row.y && r.w == c.row.w && r.h == c.row.h) << c.name;
    }
}

// The frame grid a reader cuts an image into: knob sheets 8 x 16, strip strips, lift strips.
std::pair<int, int> gridOf (std::uint64_t faceId, std::string_view name)
{
    // The grid is filled through the reference and read only on success. A failed lookup becomes 0
    // x 0, which cannot be mistaken for a single picture, as that is 1 x 1.
    gstk::face::FaceImageGrid grid;
    if (! gstk::face::faceImageGrid (faceId, name, grid))
        return { 0, 0 };
    return { grid.columns, grid.rows };
}

// The column counts follow the steps a sheet has to cover. The liftsize sheets have 11, for lift
// frames 0 to 10, while sil_lift has 10, because at step 10 the mask starts from the empty
// silhouette instead. The same name can differ between faces: toggle_mode.webp is a single picture
// in face 0.
TEST (FacePackTables, FrameGridsOfTheReaders)
{
    struct Case
    {
        std::uint64_t faceId;
        const char* name;
        int columns, rows;
    };
    const Case cases[] { { 0, "knob_volume.webp", 8, 16 }, { 10, "knob_tight.webp", 8, 16 }, { 10, "knob_tube.webp", 4, 1 },
                         { 10, "slider_iron.webp", 4, 1 }, { 10, "toggle_class.webp", 2, 1 }, { 0, "toggle_mode.webp", 1, 1 },
                         { 3, "liftsize_iron_XL.webp", 11, 1 }, { 4, "sil_lift.webp", 10, 1 }, { 5, "lift_f07.webp", 1, 1 },
                         { 9, "ks31_black_r_400.webp", 1, 1 }, { 1, "nothing.webp", 0, 0 } };
    for (const auto& c : cases)
        EXPECT_EQ (gridOf (c.faceId, c.name), std::make_pair (c.columns, c.rows)) << c.faceId << " " << c.name;
}

// Each test gets its own home with a freshly installed pack, as the home is an ordinary member of
// the fixture.
class BuiltPack : public ::testing::Test
{
protected:
    void SetUp() override
    {
        pack = gstk::test::installFacePack (home);
        gstk::face::detail::resetFacePackState();
    }
    // TearDown runs before the members are destroyed, so the face state is reset while the home
    // still exists.
    void TearDown() override { gstk::face::detail::resetFacePackState(); }
    gstk::test::TemporaryHome home;
    fs::path pack;
};

// Checks both directions: each manifest row must have its file with the stated size, and each file
// in the pack must be named by some row. Rows of several faces may name the same file; the set
// then holds its path once.
TEST_F (BuiltPack, EveryFileAsTheManifestSaysAndNothingElse)
{
    std::set<std::string> listed;
    for (std::size_t i = 0; i < gstk::face::faceFileCount; ++i)
    {
        const auto& f = faceFiles[i];
        const auto path = std::string (f.relativePath);
        SCOPED_TRACE (path);
        const auto slash = path.find ('/');
        ASSERT_NE (slash, std::string::npos);
        EXPECT_EQ (path.substr (slash + 1), f.name) << "stored under its own name";
        // 11 is past the last face id, so a folder that no layout knows fails the comparison
        // below. A file of face 5 stored in 6L6_pp gives 1 <= 5 and passes.
        std::uint64_t folderFace = 11;
        for (std::uint64_t k = 0; k < 11; ++k)
            if (faceLayouts[k].folder == path.substr (0, slash))
                folderFace = k;
        EXPECT_LE (folderFace, f.faceId) << "in its own or an earlier face's folder";
        // Must come before the size is read, because fs::file_size throws when the file does not
        // exist.
        ASSERT_TRUE (fs::is_regular_file (pack / path));
        EXPECT_EQ ((std::int64_t) fs::file_size (pack / path), (std::int64_t) f.bytes);
        listed.insert (path);
    }
    for (const auto& entry : fs::recursive_directory_iterator (pack))
        if (entry.is_regular_file())
        {
            const auto relative = fs::relative (entry.path(), pack).string();
            // FACE is the one file that the manifest does not list; its content is checked
            // separately below.
            EXPECT_TRUE (relative == "FACE" || listed.count (relative) == 1) << "stray " << relative;
        }

    std::ifstream stampFile (pack / "FACE");
    // The extra parentheses around the first iterator keep the line from being parsed as a
    // function declaration.
    std::string stamp ((std::istreambuf_iterator<char> (stampFile)), std::istreambuf_iterator<char>());
    EXPECT_EQ (stamp, std::string (gstk::face::packStamp) + "\n");
    EXPECT_EQ (std::string (gstk::face::packStamp).find_first_not_of ("0123456789abcdef"), std::string::npos);
    EXPECT_EQ (std::string (gstk::face::packStamp).size(), 16u);
}

// Walks the manifest rather than the folder, so a file shared by several faces is loaded once
// under each of them and measured against that face's own row.
TEST_F (BuiltPack, EveryImageDecodesToItsRowTimesItsGrid)
{
    for (std::size_t i = 0; i < gstk::face::faceFileCount; ++i)
    {
        const auto& f = faceFiles[i];
        SCOPED_TRACE (std::string (f.relativePath) + " as " + std::to_string (f.faceId));
        const auto image = gstk::test::loadPackImage (f.faceId, f.name);
        ASSERT_FALSE (image.isNull());
        gstk::face::FaceImageGrid grid;
        ASSERT_TRUE (gstk::face::faceImageGrid (f.faceId, f.name, grid));
        // The row is looked up by the name the grid gives, not by the file's name, because the ten
        // lift frames share one row. For sil_lift.webp in face 1, a row of 596 x 538 with 10
        // columns requires an image of 5960 x 538.
        const auto& r = gstk::test::row (f.faceId, grid.rowName);
        EXPECT_EQ (image.getWidth(), r.w * grid.columns);
        EXPECT_EQ (image.getHeight(), r.h * grid.rows);
    }
    // Read after the loop, so that it covers the loading of every image above.
    EXPECT_EQ (gstk::face::facePackStatus(), gstk::face::FacePackStatus::Ok);
}

// Goes from the layouts to the manifest and needs no installed pack, since both are built-in
// tables.
TEST (FacePackTables, EveryPictureRowHasItsFiles)
{
    for (std::uint64_t faceId = 0; faceId < 11; ++faceId)
        for (std::size_t i = 0; i < faceLayouts[faceId].itemCount; ++i)
        {
            const auto& item = faceLayouts[faceId].items[i];
            const std::string name (item.name);
            // The length is tested first, because size() - 5 is unsigned and would wrap around for
            // a shorter name.
            if (name.size() < 5 || name.compare (name.size() - 5, 5, ".webp") != 0)
                continue; // an anchor
            // All four numbers must be zero to mark a missing frame. Testing the position alone
            // would also catch full-canvas pictures such as cold.webp, which start at 0, 0.
            const bool zero = item.x == 0 && item.y == 0 && item.w == 0 && item.h == 0;
            // Size M has rows but no files, because the base pictures already show it.
            const bool sizeM = faceId >= 1 && faceId <= 8
                               && (name == "size_supply_M.webp" || name == "size_iron_M.webp" || name == "sil_supply_M.webp"
                                   || name == "sil_iron_M.webp");
            // This name ends in .webp but is no file: the single row stands for ten frames, each
            // of which needs its own manifest row. The continue keeps it from the lookup below,
            // which would find nothing under that name.
            if (name == "lift_f00..f09.webp")
            {
                for (int frame = 0; frame < 10; ++frame)
                    EXPECT_NE (gstk::test::manifestRow (faceId, "lift_f0" + std::to_string (frame) + ".webp"), nullptr) << faceId;
                continue;
            }
            // Comparing the two truth values catches both errors: a picture row without a file,
            // and a file listed for a row that should have none.
            EXPECT_EQ (gstk::test::manifestRow (faceId, name) != nullptr, ! zero && ! sizeM) << faceId << " " << name;
        }
}

// A manifest row can point into another face's folder, so the picture is stored once. Which face
// supplies it depends on the picture: face 6 takes xsil_iron_L_f03.webp from 6L6_se but
// silhouette_empty.webp from EL34_se. The cold.webp row is the plain case, a face using its own
// folder.
TEST (FacePackTables, FacesShareTheFilesTheyDrawAlike)
{
    struct Case
    {
        std::uint64_t faceId;
        const char* name;
        const char* path;
    };
    const Case cases[] {
        { 5, "sil_pit_supply.webp", "6L6_pp/sil_pit_supply.webp" }, { 8, "sil_pit_iron.webp", "6L6_pp/sil_pit_iron.webp" },
        { 4, "xsil_supply_XL_f06.webp", "6L6_pp/xsil_supply_XL_f06.webp" }, { 7, "xsil_iron_L_f02.webp", "6L6_pp/xsil_iron_L_f02.webp" },
        { 6, "xsil_iron_L_f03.webp", "6L6_se/xsil_iron_L_f03.webp" }, { 5, "silhouette_empty.webp", "EL34_pp/silhouette_empty.webp" },
        { 6, "silhouette_empty.webp", "EL34_se/silhouette_empty.webp" }, { 2, "cold.webp", "6L6_se/cold.webp" },
    };
    for (const auto& c : cases)
    {
        const auto* f = gstk::test::manifestRow (c.faceId, c.name);
        ASSERT_NE (f, nullptr) << c.name;
        EXPECT_EQ (f->relativePath, c.path) << c.faceId << " " << c.name;
    }
}

TEST (FacePackTables, NozzlesOfEveryShipStem)
{
    // The table keeps a twin bell 1 px beside a nozzle; a reader that merges rows within 1.5 px of
    // the same radius and direction sees two nozzles per stem, four for ks100's first variant.
    const auto& ships = faceLayouts[9];
    struct Stem
    {
        const char* prefix;
        int nozzles;
    };
    const Stem stems[] { { "ks31_r_", 2 }, { "ks31_l_", 2 }, { "ks207_r_", 2 }, { "ks207_l_", 2 }, { "ks100_r_", 4 },
                         { "ks100_l_", 4 }, { "ks100_pr_", 2 }, { "ks100_pl_", 2 } };
    for (const auto& s : stems)
        for (int width : { 110, 200, 220, 400 })
        {
            // The underscore after the width ends the number, leaving only the row index to
            // follow, as in "nozzle_ks31_r_400_0".
            const auto prefix = "nozzle_" + std::string (s.prefix) + std::to_string (width) + "_";
            std::vector<const gstk::face::NozzlePoint*> taken;
            int rows = 0;
            for (std::size_t i = 0; i < ships.extraCount; ++i)
            {
                const auto& n = ships.extra[i];
                if (n.name.substr (0, prefix.size()) != prefix)
                    continue;
                ++rows;
                // A row is dropped only when radius, direction and distance all agree with one row
                // already taken. The first of a pair in table order stays, so three rows with a
                // twin 1 px away leave two nozzles.
                bool same = false;
                for (const auto* t : taken)
                    same |= t->radius == n.radius && t->dirX == n.dirX && t->dirY == n.dirY
                            && std::hypot (t->x - n.x, t->y - n.y) <= 1.5;
                if (! same)
                    taken.push_back (&n);
            }
            EXPECT_EQ ((int) taken.size(), s.nozzles) << prefix;
            // Counts the rows before merging, so a lost twin row is noticed even though the merged
            // number would remain the same.
            EXPECT_EQ (rows, s.nozzles == 4 ? 4 : 3) << prefix;
        }
    // The main engine of a 400-px ship has radius 11 (a plume of about 220 px); its twin bell row
    // lies 1 px from row 1 with the same radius and direction.
    const gstk::face::NozzlePoint* rows[3] {};
    // Picks the three rows by their full names, wherever they lie in the table. A name that is not
    // found leaves a null pointer, which the assertion below catches before the pointers are used.
    for (std::size_t i = 0; i < ships.extraCount; ++i)
        for (int k = 0; k < 3; ++k)
            if (ships.extra[i].name == "nozzle_ks31_r_400_" + std::to_string (k))
                rows[k] = &ships.extra[i];
    ASSERT_TRUE (rows[0] && rows[1] && rows[2]);
    EXPECT_EQ (rows[0]->radius, 11);
    EXPECT_EQ (rows[2]->radius, rows[1]->radius);
    EXPECT_EQ (std::hypot (rows[2]->x - rows[1]->x, rows[2]->y - rows[1]->y), 1.0);
}

} // namespace
