/*
 * Checks the preset menu as plain data: a Model of folders, presets and the current preset goes
 * in, build() gives a tree of items, and stepOrder() and step() give the presets that next and
 * previous lead to. The helpers flatten the tree into rows, so that a whole menu can be compared
 * with a list written in menu order. Ids tie the rows to the model: a factory preset has 100 plus
 * its index, a user preset 100000 plus its index, and the fixed commands have small ids of their
 * own.
 */
#include "state/PresetMenu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace presetmenu = quorvane::appkit::presetmenu;
using presetmenu::Item;
using presetmenu::PresetKind;
using presetmenu::Step;

namespace
{

constexpr int kindOf (PresetKind kind) { return static_cast<int> (kind); }

// The ten factory presets in their three folders, two user presets.
presetmenu::Model factoryModel()
{
    presetmenu::Model model;
    model.folders = { "Clean", "Crunch", "High Gain" };
    model.factory = { { 0, "Clean Headroom" }, { 0, "Big Clean" },      { 0, "Triode Warmth" },
                      { 1, "Class A Glow" },   { 1, "Chime Crunch" },   { 1, "British Crunch" },
                      { 1, "Brown Sag" },      { 2, "Tight Modern" },   { 2, "Modern 6L6" },
                      { 2, "Low End Thump" } };
    model.user = { "Alpha", "Beta" };
    return model;
}

// One menu entry with the submenu it sits in ("top" for the top level).
struct Row
{
    std::string level;
    Item::Kind kind;
    std::string text;
    int id;
    bool enabled;
    bool ticked;

    bool operator== (const Row& o) const
    {
        return level == o.level && kind == o.kind && text == o.text && id == o.id && enabled == o.enabled
            && ticked == o.ticked;
    }
};

// Sits in the namespace of Row, where GoogleTest finds it by argument lookup; otherwise a failed
// comparison would print raw bytes.
std::ostream& operator<< (std::ostream& out, const Row& r)
{
    return out << r.level << " | " << static_cast<int> (r.kind) << " | " << r.text << " | " << r.id << " | "
               << r.enabled << " | " << r.ticked;
}

// Goes depth first: the row of a submenu comes right before those of its children, which carry its
// text as their level. Items of other kinds must have no children.
void flatten (const std::vector<Item>& items, const std::string& level, std::vector<Row>& rows)
{
    for (const auto& item : items)
    {
        rows.push_back ({ level, item.kind, item.text, item.id, item.enabled, item.ticked });
        if (item.kind == Item::Kind::Submenu)
            flatten (item.children, item.text, rows);
        else
            EXPECT_TRUE (item.children.empty()) << item.text;
    }
}

std::vector<Row> rowsOf (const presetmenu::Model& model)
{
    std::vector<Row> rows;
    flatten (presetmenu::build (model), "top", rows);
    return rows;
}

// Separators, headers and submenus share the id 0 and placeholders -1, so this finds a certain row
// just for the ids of real actions. The pointer is into rows and lasts as long as that vector is
// unchanged; it is null when the id is missing.
const Row* findRow (const std::vector<Row>& rows, int id)
{
    for (const auto& row : rows)
        if (row.id == id)
            return &row;
    return nullptr;
}

constexpr auto Action = Item::Kind::Action;
constexpr auto Submenu = Item::Kind::Submenu;
constexpr auto Separator = Item::Kind::Separator;
constexpr auto Header = Item::Kind::Header;

} // namespace

// The current preset is factory index 3, so id 103 is ticked together with its submenu Crunch. It
// is changed, which enables Revert, and it is a factory preset, which leaves Delete disabled.
TEST (PresetMenu, WorkedExampleItemByItem)
{
    auto model = factoryModel();
    model.kind = kindOf (PresetKind::Factory);
    model.factoryIndex = 3;
    model.currentName = "Class A Glow";
    model.modified = true;

    const std::vector<Row> expected {
        { "top", Action, "Default", 1, true, false },
        { "top", Separator, "", 0, true, false },
        { "top", Header, "Factory", 0, true, false },
        { "top", Submenu, "Clean", 0, true, false },
        { "Clean", Action, "Clean Headroom", 100, true, false },
        { "Clean", Action, "Big Clean", 101, true, false },
        { "Clean", Action, "Triode Warmth", 102, true, false },
        { "top", Submenu, "Crunch", 0, true, true },
        { "Crunch", Action, "Class A Glow", 103, true, true },
        { "Crunch", Action, "Chime Crunch", 104, true, false },
        { "Crunch", Action, "British Crunch", 105, true, false },
        { "Crunch", Action, "Brown Sag", 106, true, false },
        { "top", Submenu, "High Gain", 0, true, false },
        { "High Gain", Action, "Tight Modern", 107, true, false },
        { "High Gain", Action, "Modern 6L6", 108, true, false },
        { "High Gain", Action, "Low End Thump", 109, true, false },
        { "top", Separator, "", 0, true, false },
        { "top", Submenu, "User", 0, true, false },
        { "User", Action, "Alpha", 100000, true, false },
        { "User", Action, "Beta", 100001, true, false },
        { "top", Separator, "", 0, true, false },
        { "top", Action, "Revert to \"Class A Glow\"", 5, true, false },
        { "top", Action, "Save as...", 2, true, false },
        { "top", Action, "Delete \"Class A Glow\"", 3, false, false },
        { "top", Action, "Show the presets folder", 4, true, false },
    };

    const auto rows = rowsOf (model);
    ASSERT_EQ (rows.size(), expected.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ (rows[i], expected[i]) << "row " << i;

    const auto order = presetmenu::stepOrder (model);
    // Default, ten factory presets and two user presets make 13 steps, in the order of the menu.
    ASSERT_EQ (order.size(), 13u);
    EXPECT_EQ (order.front(), (Step { kindOf (PresetKind::Default), -1 }));
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ (order[static_cast<std::size_t> (1 + i)], (Step { kindOf (PresetKind::Factory), i }));
    EXPECT_EQ (order[11], (Step { kindOf (PresetKind::User), 0 }));
    EXPECT_EQ (order[12], (Step { kindOf (PresetKind::User), 1 }));

    EXPECT_EQ (presetmenu::step (model, +1), (Step { kindOf (PresetKind::Factory), 4 }));
    EXPECT_EQ (presetmenu::step (model, -1), (Step { kindOf (PresetKind::Factory), 2 }));

    // A user preset is found by its name, and the factoryIndex still set to 3 plays no part. Beta
    // is the last of the 13, so next goes round to Default. A direction of 0 counts as next.
    model.kind = kindOf (PresetKind::User);
    model.currentName = "Beta";
    EXPECT_EQ (presetmenu::step (model, 0), (Step { kindOf (PresetKind::Default), -1 })) << "next wraps to Default";

    // The sign alone decides: -5 goes one step back, from the first place round to the last.
    model.kind = kindOf (PresetKind::Default);
    EXPECT_EQ (presetmenu::step (model, -5), (Step { kindOf (PresetKind::User), 1 })) << "previous wraps to Beta";
}

// The entries whose state depends on the current preset, for each kind of current preset.
TEST (PresetMenu, CurrentPresetDecidesTicksRevertAndDelete)
{
    struct Case
    {
        const char* what;
        PresetKind kind;
        std::string currentName;
        bool modified;
        bool defaultTicked;
        int tickedUserId;   // 0: none
        std::string revertText;
        bool revertEnabled;
        std::string deleteText;
        bool deleteEnabled;
        Step next, previous;
    };

    const Step defaultStep { kindOf (PresetKind::Default), -1 };
    const Step alpha { kindOf (PresetKind::User), 0 };
    const Step beta { kindOf (PresetKind::User), 1 };
    const Step lastFactory { kindOf (PresetKind::Factory), 9 };

    // Revert needs a current preset and a change to it: with nothing loaded it stays disabled
    // although modified is true. Delete needs a user preset that is in the list, so Gamma and the
    // lower-case alpha cannot be deleted. Where the current preset has no place in the order, next
    // and previous both lead to Default.
    const Case cases[] {
        { "nothing loaded", PresetKind::None, "", true, false, 0, "Revert", false, "Delete", false, defaultStep, defaultStep },
        { "Default unchanged", PresetKind::Default, "Default", false, true, 0, "Revert to \"Default\"", false,
          "Delete \"Default\"", false, { kindOf (PresetKind::Factory), 0 }, beta },
        { "Default changed", PresetKind::Default, "Default", true, true, 0, "Revert to \"Default\"", true,
          "Delete \"Default\"", false, { kindOf (PresetKind::Factory), 0 }, beta },
        { "user preset listed", PresetKind::User, "Alpha", false, false, 100000, "Revert to \"Alpha\"", false,
          "Delete \"Alpha\"", true, beta, lastFactory },
        { "user preset gone", PresetKind::User, "Gamma", true, false, 0, "Revert to \"Gamma\"", true,
          "Delete \"Gamma\"", false, defaultStep, defaultStep },
        { "names compare byte for byte", PresetKind::User, "alpha", false, false, 0, "Revert to \"alpha\"", false,
          "Delete \"alpha\"", false, defaultStep, defaultStep },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto model = factoryModel();
        model.kind = kindOf (c.kind);
        model.currentName = c.currentName;
        model.modified = c.modified;

        const auto rows = rowsOf (model);
        // findRow() is used without a null check, as the menu has the ids 1, 3 and 5 even when an
        // entry is disabled, and the model lists both user presets.
        EXPECT_EQ (findRow (rows, 1)->ticked, c.defaultTicked);
        for (int id : { 100000, 100001 })
            EXPECT_EQ (findRow (rows, id)->ticked, id == c.tickedUserId) << id;
        // No case has a factory preset as the current one, so no folder may be ticked. User is
        // left out of this check.
        for (const auto& row : rows)
            if (row.kind == Submenu && row.text != "User")
                EXPECT_FALSE (row.ticked) << row.text;

        EXPECT_EQ (findRow (rows, 5)->text, c.revertText);
        EXPECT_EQ (findRow (rows, 5)->enabled, c.revertEnabled);
        EXPECT_FALSE (findRow (rows, 5)->ticked);
        EXPECT_EQ (findRow (rows, 3)->text, c.deleteText);
        EXPECT_EQ (findRow (rows, 3)->enabled, c.deleteEnabled);

        EXPECT_EQ (presetmenu::step (model, 1), c.next);
        EXPECT_EQ (presetmenu::step (model, -1), c.previous);
    }
}

// A model without presets still gives a full menu: disabled placeholders with the id -1 stand in
// for the missing factory and user entries, and Revert and Delete lose the name in quotes.
TEST (PresetMenu, DefaultModelHasPlaceholdersAndOnlyTheDefaultStep)
{
    const presetmenu::Model model;
    const std::vector<Row> expected {
        { "top", Action, "Default", 1, true, false },
        { "top", Separator, "", 0, true, false },
        { "top", Header, "Factory", 0, true, false },
        { "top", Action, "(none yet)", -1, false, false },
        { "top", Separator, "", 0, true, false },
        { "top", Submenu, "User", 0, true, false },
        { "User", Action, "(none saved yet)", -1, false, false },
        { "top", Separator, "", 0, true, false },
        { "top", Action, "Revert", 5, false, false },
        { "top", Action, "Save as...", 2, true, false },
        { "top", Action, "Delete", 3, false, false },
        { "top", Action, "Show the presets folder", 4, true, false },
    };
    EXPECT_EQ (rowsOf (model), expected);

    auto onlyDefault = model;
    onlyDefault.kind = kindOf (PresetKind::Default);
    // With one step in the order, each direction wraps back to that step.
    for (int direction : { -1, 0, 1 })
        EXPECT_EQ (presetmenu::step (onlyDefault, direction), (Step { kindOf (PresetKind::Default), -1 }));
}

// The folders 5 and -1 do not exist, so "stray" and "negative" are left out of the menu and the
// order. The others keep the id of their place in the list: "two" is 102 and "one" is 100, though
// "two" comes first because its folder A does.
TEST (PresetMenu, HeadingEmptyFoldersAndStrayFactoryEntries)
{
    presetmenu::Model model;
    model.heading = "Presets";
    model.defaultName = "Init";
    model.folders = { "A", "B" };
    model.factory = { { 1, "one" }, { 5, "stray" }, { 0, "two" }, { -1, "negative" } };
    model.kind = kindOf (PresetKind::Factory);
    model.factoryIndex = 1;   // the stray entry: in no submenu, in no step
    model.currentName = "stray";

    const std::vector<Row> expected {
        { "top", Header, "Presets", 0, true, false },
        { "top", Action, "Init", 1, true, false },
        { "top", Separator, "", 0, true, false },
        { "top", Header, "Factory", 0, true, false },
        { "top", Submenu, "A", 0, true, false },
        { "A", Action, "two", 102, true, false },
        { "top", Submenu, "B", 0, true, false },
        { "B", Action, "one", 100, true, false },
        { "top", Separator, "", 0, true, false },
        { "top", Submenu, "User", 0, true, false },
        { "User", Action, "(none saved yet)", -1, false, false },
        { "top", Separator, "", 0, true, false },
        { "top", Action, "Revert to \"stray\"", 5, false, false },
        { "top", Action, "Save as...", 2, true, false },
        { "top", Action, "Delete \"stray\"", 3, false, false },
        { "top", Action, "Show the presets folder", 4, true, false },
    };
    EXPECT_EQ (rowsOf (model), expected);

    // Follows the menu and not the list: index 2 in folder A comes before index 0 in folder B.
    const std::vector<Step> order { { kindOf (PresetKind::Default), -1 },
                                    { kindOf (PresetKind::Factory), 2 },
                                    { kindOf (PresetKind::Factory), 0 } };
    EXPECT_EQ (presetmenu::stepOrder (model), order);
    EXPECT_EQ (presetmenu::step (model, 1), order.front()) << "a current preset outside the order";

    // Index 0 is the last of the three steps, so next wraps to Default and previous gives index 2
    // at order[1].
    model.factoryIndex = 0;
    EXPECT_EQ (presetmenu::step (model, 1), order.front()) << "wraps from the last step";
    EXPECT_EQ (presetmenu::step (model, -1), order[1]);

    presetmenu::Model empty;
    empty.folders = { "Empty" };
    // Rows 0 to 2 are Default, a separator and the Factory header. The separator right after the
    // submenu shows that an empty folder gets no placeholder inside it.
    const auto rows = rowsOf (empty);
    EXPECT_EQ (rows[3], (Row { "top", Submenu, "Empty", 0, true, false })) << "a folder without entries keeps its submenu";
    EXPECT_EQ (rows[4].kind, Separator);
}
