/*
 * Turns a Model into the list of menu items and works out which preset lies before or after the
 * current one. build and step both recognise the current preset by its kind, plus the factory
 * index or the user name. The ids and Step indices count positions in the model's lists, so they
 * must be resolved against the same lists they were made from. The functions only read the model
 * and keep no state.
 */
#include "state/PresetMenu.h"

namespace quorvane::appkit::presetmenu
{

namespace
{

bool isKind (const Model& model, PresetKind kind) noexcept
{
    return model.kind == static_cast<int> (kind);
}

Item action (std::string text, int id, bool enabled, bool ticked)
{
    Item item;
    item.text = std::move (text);
    item.id = id;
    item.enabled = enabled;
    item.ticked = ticked;
    return item;
}

Item ofKind (Item::Kind kind, std::string text = {})
{
    Item item;
    item.kind = kind;
    item.text = std::move (text);
    return item;
}

// A submenu is ticked when one of its children is, so the path to the current preset shows from
// the top level. The ticks are read before the children are moved into the item.
Item submenu (std::string text, std::vector<Item> children)
{
    auto item = ofKind (Item::Kind::Submenu, std::move (text));
    for (const auto& child : children)
        item.ticked = item.ticked || child.ticked;
    item.children = std::move (children);
    return item;
}

bool isUserName (const Model& model, const std::string& name)
{
    for (const auto& user : model.user)
        if (user == name)
            return true;
    return false;
}

} // namespace

std::vector<Item> build (const Model& model)
{
    std::vector<Item> items;

    if (! model.heading.empty())
        items.push_back (ofKind (Item::Kind::Header, model.heading));

    items.push_back (action (model.defaultName, loadDefaultId, true, isKind (model, PresetKind::Default)));
    items.push_back (ofKind (Item::Kind::Separator));
    items.push_back (ofKind (Item::Kind::Header, "Factory"));

    for (int folder = 0; folder < static_cast<int> (model.folders.size()); ++folder)
    {
        std::vector<Item> entries;
        // The id comes from the position in the whole factory list, not in the submenu: entry 7
        // gets id 107 whichever folder holds it. Factory ids must stay below firstUserId, which
        // leaves room for 99900 entries. An entry whose folder index is outside the folder list
        // gets no item.
        for (int i = 0; i < static_cast<int> (model.factory.size()); ++i)
            if (model.factory[i].folder == folder)
                entries.push_back (action (model.factory[i].name, firstFactoryId + i, true,
                                           isKind (model, PresetKind::Factory) && model.factoryIndex == i));
        items.push_back (submenu (model.folders[folder], std::move (entries)));
    }

    if (model.folders.empty())
        items.push_back (action ("(none yet)", placeholderId, false, false));

    items.push_back (ofKind (Item::Kind::Separator));

    std::vector<Item> users;
    for (int i = 0; i < static_cast<int> (model.user.size()); ++i)
        users.push_back (action (model.user[i], firstUserId + i, true,
                                 isKind (model, PresetKind::User) && model.user[i] == model.currentName));
    // Without this entry the User submenu would have no children. It is disabled and uses
    // placeholderId, so it cannot be mistaken for a preset id.
    if (users.empty())
        users.push_back (action ("(none saved yet)", placeholderId, false, false));
    items.push_back (submenu ("User", std::move (users)));

    items.push_back (ofKind (Item::Kind::Separator));

    const auto quotedName = "\"" + model.currentName + "\"";
    const bool none = isKind (model, PresetKind::None);

    if (none)
        items.push_back (action ("Revert", revertId, false, false));
    else
        items.push_back (action ("Revert to " + quotedName, revertId, model.modified, false));

    items.push_back (action ("Save as...", saveAsId, true, false));

    if (none)
        items.push_back (action ("Delete", deleteCurrentId, false, false));
    else
        items.push_back (action ("Delete " + quotedName, deleteCurrentId,
                                 ! isKind (model, PresetKind::Default) && ! isKind (model, PresetKind::Factory)
                                     && isUserName (model, model.currentName),
                                 false));

    items.push_back (action ("Show the presets folder", showFolderId, true, false));
    return items;
}

std::vector<Step> stepOrder (const Model& model)
{
    // Starting with Default keeps the list from ever being empty, which step relies on for its
    // modulo and for front(). With two folders and factory entries in folders 1, 0, 1, the factory
    // part runs 1, 0, 2.
    std::vector<Step> order { { static_cast<int> (PresetKind::Default), -1 } };

    for (int folder = 0; folder < static_cast<int> (model.folders.size()); ++folder)
        for (int i = 0; i < static_cast<int> (model.factory.size()); ++i)
            if (model.factory[i].folder == folder)
                order.push_back ({ static_cast<int> (PresetKind::Factory), i });

    for (int i = 0; i < static_cast<int> (model.user.size()); ++i)
        order.push_back ({ static_cast<int> (PresetKind::User), i });

    return order;
}

Step step (const Model& model, int direction)
{
    const auto order = stepOrder (model);

    const auto isCurrent = [&model] (const Step& candidate)
    {
        if (candidate.kind != model.kind)
            return false;

        switch (static_cast<PresetKind> (candidate.kind))
        {
            case PresetKind::Default: return true;
            case PresetKind::Factory: return candidate.index == model.factoryIndex;
            // The index is in range because stepOrder took it from this same model's user list.
            case PresetKind::User:    return model.user[static_cast<std::size_t> (candidate.index)] == model.currentName;
            case PresetKind::None:    return false;
        }
        return false;
    };

    const int n = static_cast<int> (order.size());
    for (int b = 0; b < n; ++b)
        if (isCurrent (order[static_cast<std::size_t> (b)]))
            return order[static_cast<std::size_t> ((b + (direction < 0 ? -1 : 1) + n) % n)];

    // Reached for kind None and for a factory index or user name that is no longer listed.
    return order.front();
}

} // namespace quorvane::appkit::presetmenu
