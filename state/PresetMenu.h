#pragma once

#include <string>
#include <vector>

// The preset menu and the previous/next order as plain data. The header fills a Model from the
// Workspace and the factory list, turns the items of build() into a popup menu and acts on the
// chosen id; the preset slot keeps a copy of the model and calls step() from its arrows.
namespace quorvane::appkit::presetmenu
{

enum class PresetKind : int
{
    None = 0,      // nothing loaded, or the state no longer names a known preset
    Default = 1,   // the parameters' default values
    Factory = 2,   // named by its factory index
    User = 3       // named by its name
};

struct FactoryEntry
{
    int folder = 0;     // index into Model::folders
    std::string name;   // UTF-8
};

struct Model
{
    std::vector<std::string> folders;    // factory folder names in order
    std::vector<FactoryEntry> factory;   // in factory-index order
    std::vector<std::string> user;       // user preset names in the order to show
    int kind = static_cast<int> (PresetKind::None);
    int factoryIndex = -1;               // meaningful when kind is Factory
    std::string currentName;
    bool modified = false;
    std::string heading;                 // optional menu title
    std::string defaultName = "Default";
    std::string prefix;                  // shown by the slot for factory and user presets; build and step ignore it
};

// The result ids of the menu's actions. Submenus, headers and separators carry 0.
enum ItemId : int
{
    loadDefaultId = 1,
    saveAsId = 2,
    deleteCurrentId = 3,
    showFolderId = 4,
    revertId = 5,
    firstFactoryId = 100,      // + factory index
    firstUserId = 100000,      // + index into Model::user
    placeholderId = -1         // the never-enabled entry of an empty list
};

struct Item
{
    enum class Kind : int
    {
        Action = 0,
        Submenu = 1,
        Separator = 2,
        Header = 3
    };

    Kind kind = Kind::Action;
    std::string text;
    int id = 0;
    bool enabled = true;
    bool ticked = false;
    std::vector<Item> children;
};

// A preset to load: {Default, -1}, {Factory, factory index} or {User, index into Model::user}.
struct Step
{
    int kind = static_cast<int> (PresetKind::Default);
    int index = -1;

    bool operator== (const Step& other) const noexcept { return kind == other.kind && index == other.index; }
    bool operator!= (const Step& other) const noexcept { return ! (*this == other); }
};

// The top level of the menu.
std::vector<Item> build (const Model& model);

// Default, then the factory presets folder by folder, then the user presets.
std::vector<Step> stepOrder (const Model& model);

// The neighbour of the current preset in stepOrder, wrapping at both ends; direction below 0 is
// previous, else next. Default when the current preset is not in the order.
Step step (const Model& model, int direction);

} // namespace quorvane::appkit::presetmenu
