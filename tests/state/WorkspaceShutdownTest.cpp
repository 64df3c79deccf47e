#include "state/Workspace.h"

#include "plugin/GlowstackProcessor.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{

// A restore posted while the message loop is shutting down is never applied. It must not stay
// pending, or the host state would carry that tree, and never the registers, from then on.
TEST (WorkspaceShutdown, RestoreThatCannotBePostedIsNotLeftPending)
{
    gstk::GlowstackProcessor processor;
    gstk::Workspace workspace (processor.parameters, "power");
    const auto saved = workspace.stateTree();

    auto tree = saved.createCopy();
    tree.setProperty ("active", 2, nullptr);

    juce::MessageManager::getInstance()->stopDispatchLoop();
    std::thread host ([&] { workspace.restore (tree); });
    host.join();

    EXPECT_TRUE (workspace.stateTree().isEquivalentTo (saved));

    auto state = workspace.captureState();
    workspace.history.store (1, state, "");
    workspace.timerCallback();
    EXPECT_EQ (workspace.stateTree().getChildWithName ("Snaps").getChild (1).getNumChildren(), 1);
}

} // namespace
