/*
 * Checks hvk::DataTree's per-property callbacks, which are called once when set and then on each
 * change of the watched node's property; its general callbacks for child changes; and how
 * callbacks, node and undo manager move on assignment. Each test records what a callback receives
 * through a Recorder and compares counts and values.
 */
#include "core/DataTree.h"

#include <gtest/gtest.h>

namespace
{
    const juce::Identifier nodeType { "node" };
    const juce::Identifier level { "level" };

    /** Records every value a property callback receives. */
    struct Recorder
    {
        // The lambda captures this, so the Recorder must outlive every use of the callback by the
        // DataTree it is given to.
        hvk::DataTree::PropertyCallback callback()
        {
            return [this] (const juce::var& v) { values.add (v); };
        }

        juce::Array<juce::var> values;
    };
} // namespace

TEST (DataTree, WatchCallsAtOnceWithTheCurrentValueThenOnEveryChange)
{
    hvk::DataTree data (nodeType);
    Recorder recorder;

    data.watchProperty (level, recorder.callback());
    ASSERT_EQ (recorder.values.size(), 1);
    EXPECT_TRUE (recorder.values[0].isVoid()); // absent property

    data.tree.setProperty (level, 3.5, nullptr);
    data.tree.setProperty (level, 3.5, nullptr); // equal value: no change reported
    data.tree.setProperty (level, 4, nullptr);

    // Three values: the void from registration, 3.5 once despite the repeated write, then 4.
    ASSERT_EQ (recorder.values.size(), 3);
    EXPECT_EQ (static_cast<double> (recorder.values[1]), 3.5);
    EXPECT_EQ (static_cast<int> (recorder.values[2]), 4);
}

TEST (DataTree, ASecondCallbackReplacesTheFirst)
{
    hvk::DataTree data (nodeType);
    Recorder first, second;

    data.watchProperty (level, first.callback());
    data.watchProperty (level, second.callback());
    data.tree.setProperty (level, 1, nullptr);

    EXPECT_EQ (first.values.size(), 1);
    // The first sees only its registration call; the second sees its own plus the write of 1,
    // because the watch it replaced stops receiving changes.
    EXPECT_EQ (second.values.size(), 2);
}

TEST (DataTree, InitWritesThroughTheUndoManagerAndCallsTheNewCallbackOnce)
{
    juce::UndoManager undo;
    hvk::DataTree data (juce::ValueTree (nodeType), &undo);
    Recorder earlier, later;

    data.watchProperty (level, earlier.callback());
    undo.beginNewTransaction();
    // Begun just before, so the undo manager records the write as a step that canUndo then
    // reports.
    data.initProperty (level, 75.0, later.callback());

    EXPECT_EQ (static_cast<double> (data.tree[level]), 75.0);
    EXPECT_TRUE (undo.canUndo());
    EXPECT_EQ (earlier.values.size(), 2); // its first call, then the write
    ASSERT_EQ (later.values.size(), 1);
    EXPECT_EQ (static_cast<double> (later.values[0]), 75.0);

    // The same value again: no undo step, the new callback still sees it once.
    undo.clearUndoHistory();
    Recorder third;
    data.initProperty (level, 75.0, third.callback());
    EXPECT_FALSE (undo.canUndo());
    EXPECT_EQ (third.values.size(), 1);
}

TEST (DataTree, InitOnAnInvalidNodeStillRegistersAndCalls)
{
    // The cast selects the constructor that takes only an undo manager, leaving the tree invalid.
    hvk::DataTree data (static_cast<juce::UndoManager*> (nullptr));
    Recorder recorder;

    data.initProperty (level, 2.0, recorder.callback());

    EXPECT_FALSE (data.tree.isValid());
    ASSERT_EQ (recorder.values.size(), 1);
    EXPECT_EQ (static_cast<double> (recorder.values[0]), 2.0);
}

TEST (DataTree, ChildChangesReachTheGeneralCallbackButNoPropertyCallback)
{
    hvk::DataTree data (nodeType);
    Recorder recorder;
    data.watchProperty (level, recorder.callback());

    juce::StringArray generalChanges;
    data.onPropertyChanged = [&] (juce::ValueTree& node, const juce::Identifier& property) { generalChanges.add (node.getType().toString() + "." + property.toString()); };

    int added = 0, removedAt = -1;
    data.onChildAdded = [&] (juce::ValueTree&, juce::ValueTree&) { ++added; };
    data.onChildRemoved = [&] (juce::ValueTree&, juce::ValueTree&, int index) { removedAt = index; };

    juce::ValueTree child ("child");
    data.tree.appendChild (child, nullptr);
    child.setProperty (level, 9, nullptr); // same name, but on the child

    // Still only the registration call: the child's level property is not the watched node's.
    EXPECT_EQ (recorder.values.size(), 1);
    EXPECT_EQ (generalChanges, juce::StringArray ({ "child.level" }));
    EXPECT_EQ (added, 1);

    data.tree.removeChild (child, nullptr);
    // The child was the only child, so it was removed from index 0.
    EXPECT_EQ (removedAt, 0);
}

TEST (DataTree, AssignmentMovesTheCallbacksToTheNewNode)
{
    juce::UndoManager undo;
    hvk::DataTree data (&undo);
    Recorder recorder;
    data.watchProperty (level, recorder.callback());

    juce::ValueTree oldNode (nodeType), newNode (nodeType);
    data = hvk::DataTree (oldNode, &undo);
    // The second assignment rebinds to newNode, so oldNode's write reaches no callback.
    data = hvk::DataTree (newNode, nullptr);

    oldNode.setProperty (level, 1, nullptr);
    newNode.setProperty (level, 2, nullptr);

    // The watchProperty call's void plus newNode's change; neither assignment adds a call here.
    ASSERT_EQ (recorder.values.size(), 2);
    EXPECT_EQ (static_cast<int> (recorder.values[1]), 2);
    // The undo manager also comes from the right-hand side, null here.
    EXPECT_EQ (data.undoManager, nullptr);
}

TEST (DataTree, ACallbackMayReplaceItselfWhileItRuns)
{
    hvk::DataTree data (nodeType);
    int calls = 0;

    // The registration call sees void and keeps the watch; the write of 1 replaces it with an
    // empty callback while it runs, so the write of 2 calls nothing and calls ends at 2.
    data.watchProperty (level, [&] (const juce::var& v) {
        ++calls;
        if (! v.isVoid())
            data.watchProperty (level, {});
    });

    data.tree.setProperty (level, 1, nullptr);
    data.tree.setProperty (level, 2, nullptr);

    EXPECT_EQ (calls, 2);
}
