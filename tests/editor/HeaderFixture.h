/*
 * Puts a live header bar into a desktop window for tests to drive, and hands them the bar's inner
 * operations. The access struct only forwards to the header it is given, so a test runs the same
 * menu and step code as a user would. The fixture is built in order of dependence: temporary home,
 * processor, owner component, then header. Members are destroyed in reverse, so the header goes
 * before the processor it was built on. The header can be rebuilt in mid-test while the processor
 * and its workspace stay.
 */
#pragma once

#include "editor/Header.h"
#include "state/Workspace.h"
#include "tests/support/EditorHost.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <memory>

namespace gstk::ui
{

// The header's private operations, for the tests only.
struct HeaderTestAccess
{
    static quorvane::appkit::presetmenu::Model model (Header& h) { return h.buildPresetModel(); }
    static juce::PopupMenu presetMenu (Header& h) { return h.toPopupMenu (quorvane::appkit::presetmenu::build (h.buildPresetModel())); }
    static void showPresetMenuAt (Header& h, juce::Component& anchor) { h.showPresetMenuAt (anchor); }
    static void presetMenuResult (Header& h, int id, const juce::StringArray& names, const juce::String& stem)
    {
        h.handlePresetMenuResult (id, names, stem);
    }
    static void applyStep (Header& h, const quorvane::appkit::presetmenu::Step& step, const juce::StringArray& names)
    {
        h.applyStep (step, names);
    }
    static juce::PopupMenu registerMenu (Header& h, int index) { return h.registerMenu (index); }
    static void registerMenuResult (Header& h, int index, int id) { h.handleRegisterMenuResult (index, id); }
    static juce::CallOutBox* loadPanelBox (Header& h) { return h.loadPanelBox.getComponent(); }
    // Returned by reference, so a test can assign its own function and catch the folder passed to
    // it.
    static std::function<void (const juce::File&)>& revealFolder (Header& h) { return h.revealFolder; }
};

} // namespace gstk::ui

namespace gstk::test
{

// A processor in a temporary home (no face pack, no update check) with a header over it, in a
// plain component on the desktop.
class HeaderFixture : public ::testing::Test
{
public:
    void SetUp() override { makeHeader(); }

    void TearDown() override
    {
        dismissModals();
        header.reset();
        owner.removeFromDesktop();
    }

    void makeHeader()
    {
        // The old header is destroyed before the new one is built, so two never share the
        // processor.
        header.reset();
        header = std::make_unique<ui::Header> (*host.processor);
        header->setBounds (0, 0, 1280, 50);
        owner.setBounds (0, 0, 1280, 120);
        owner.addAndMakeVisible (*header);
        if (! owner.isOnDesktop())
            owner.addToDesktop (0);
        owner.setVisible (true);
        // An open menu closes itself while none of the program's windows has the focus.
        owner.toFront (true);
        // Waits up to a second and ignores the outcome: a test goes on even if the window never
        // gets the focus.
        pollUntil ([this] { return owner.getPeer() != nullptr && owner.getPeer()->isFocused(); }, 1000);
    }

    Workspace& workspace() { return *host.processor->workspace; }
    juce::File presetFile (const juce::String& stem) { return workspace().presetsFolder().getChildFile (stem + ".glowstack"); }

    void writePreset (const juce::String& stem, const juce::String& text)
    {
        ASSERT_TRUE (workspace().ensurePresetsFolder());
        ASSERT_TRUE (presetFile (stem).replaceWithText (text));
    }

    float plain (const char* id)
    {
        auto* p = host.processor->parameters.getParameter (id);
        // The parameter holds 0 to 1; its range turns that into the unit the user sees.
        return p->convertFrom0to1 (p->getValue());
    }

    void setPlain (const char* id, float value)
    {
        auto* p = host.processor->parameters.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }

    // The modal component on top (a dialog or an alert), if it is an alert window.
    static juce::AlertWindow* modalAlert()
    {
        auto& modal = *juce::ModalComponentManager::getInstance();
        return modal.getNumModalComponents() > 0 ? dynamic_cast<juce::AlertWindow*> (modal.getModalComponent (0)) : nullptr;
    }

    static void dismissModals()
    {
        // Dismissal finishes through messages, so the loop runs at the end, while the header the
        // callbacks may use still exists.
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        juce::PopupMenu::dismissAllActiveMenus();
        pump (50);
    }

    EditorHome home { {}, PackSetup::none };
    ProcessorHost host;
    juce::Component owner;
    std::unique_ptr<ui::Header> header;
};

} // namespace gstk::test
