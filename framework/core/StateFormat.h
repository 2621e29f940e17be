#pragma once

#include "core/ParseGuard.h"

#include <juce_data_structures/juce_data_structures.h>

#include <optional>
#include <utility>
#include <vector>

/** The saved-state format and the tree utilities that write, read and merge it.

    A state is the processor's `plugindata` tree without its runtime parts,
    marked with the product name (`magic`), the state format version and the
    plug-in version. It is written as XML text (or, on request, JUCE's binary
    tree form); preset files hold exactly the same bytes. Nothing here touches
    a processor; every function works on the trees it is given, on the calling
    thread. */
namespace hvk
{
    /** The version of the state layout that this code writes. */
    inline constexpr const char* stateFormatVersion = "0.9.0";

    /** Where a node sits: the root's type, then for each level below it the
        node's type and its occurrence among earlier siblings of that type. */
    using TreePath = std::vector<std::pair<juce::Identifier, int>>;

    /** A value that a restored state may later hold written longer: a host
        parameter's (any number) or a text the editor takes (up to its
        limit), at the node `path` leads to. */
    struct GrowingValue
    {
        TreePath path;
        juce::Identifier property;
        int longestText = 0;   ///< characters
        bool freeText = false; ///< any character (else a number's)
    };

    /** Properties that hold free text (a preset name, a description) and keep
        it whatever it looks like: "007" stays "007". */
    const juce::Array<juce::Identifier>& textStateProperties();

    //==============================================================================
    /** Parses state bytes: XML when there are more than 4 bytes and they start
        with "<?xml", otherwise JUCE's binary tree form. An invalid tree when
        they do not parse or the checks (HardenedXmlReader.h, ParseGuard.h) refuse them;
        either form is read only up to largestDocumentBytes.
        Text values in the binary form that XML cannot carry come out mended
        (HardenedXmlReader::replaceUnwritableCharacters); the XML reader
        refuses them. */
    juce::ValueTree parseStateBytes (const void* data, size_t numBytes);

    /** Replaces the block's content with the tree as XML text (declaration,
        empty line, "\r\n" line ends, attributes wrapped at 60 characters,
        text that XML cannot carry mended) or in binary form. Takes time
        linear in the tree's size. */
    void writeStateBytes (const juce::ValueTree& state, juce::MemoryBlock& destination, bool asXml);

    /** Whether parseStateBytes reads back the bytes that writeStateBytes
        wrote from the state: the tree stays within the readers' limits on
        nesting, children, properties and items, and the bytes within
        largestDocumentBytes. Takes time linear in the tree's size. */
    bool readsBack (const juce::ValueTree& state, const juce::MemoryBlock& written);

    /** Whether parseStateBytes reads the state back once writeStateBytes has
        written it in that form (readsBack), also when each of the `growing`
        values is written at its longest: in as many characters as it holds
        or its longestText, whichever is more, of the character that form
        writes longest (a free text's: U+10FFFD, "&#1114109;" in XML). JUCE
        wraps an element's attributes where a line has passed 60 characters,
        so no shorter value makes the written form longer: a state that
        passes is read back whatever values of those lengths it later holds. */
    bool readsBackWhenWritten (const juce::ValueTree& state, bool asXml, const std::vector<GrowingValue>& growing = {});

    /** Marks a state with the product name, the state format version and the
        plug-in version (root properties, without undo). */
    void stampStateHeader (juce::ValueTree& state);

    /** True when the tree is valid and its `magic` text is exactly the product name. */
    bool hasValidMagic (const juce::ValueTree& state);

    /** "a.b.c" as a × 65536 + b × 256 + c; ',' separates like '.', missing
        or non-numeric pieces count 0, a piece is read from its optional sign
        and leading digits. Saturates at int's limits instead of wrapping.
        "1.0.8" gives 65544. */
    int versionToInt (const juce::String& versionText);

    //==============================================================================
    /** Removes what a state never carries, at any depth: the editor mailbox
        `guievents` (file actions), the settings mirror `globalparams`, the
        write-time tables `valranges` and `stringtables`, analyzer blobs `vd`
        (nodes and properties) and `presetundotimestamp`. Used when writing and
        when reading, so a state or preset can never post actions or change
        settings. */
    void removeNonStateParts (juce::ValueTree& state);

    /** Turns numeric texts into numbers, the node and every node below it:
        a text of 1 to 63 characters from "0123456789,. +-e" becomes a double
        when it holds '.', ',' or 'e' or more than 18 digits, else an integer
        (int64 when it does not fit 32 bits). Numbers and on/off values are rewritten as numbers;
        numbers that are not finite are left as they are.
        The `textProperties` keep their text. */
    void convertNumericStrings (juce::ValueTree& tree,
                                juce::UndoManager* undoManager,
                                const juce::Array<juce::Identifier>& textProperties = textStateProperties());

    /** Removes every property (except the text ones) that holds a number that
        is not finite, or the text of one ("nan", "-inf", "1e999"), at any
        depth, without undo. */
    void removeNonFiniteNumbers (juce::ValueTree& tree,
                                 const juce::Array<juce::Identifier>& textProperties = textStateProperties());

    /** A property value read as a finite number: numbers, on/off values and
        numeric texts; nothing for other texts and non-finite values. */
    std::optional<double> readFiniteNumber (const juce::var& value);

    /** Removes from its parent, without undo, every node of `type` at or below
        `tree`; a matching node goes with everything below it; a matching node
        without a parent stays. */
    void removeChildrenOfType (juce::ValueTree& tree, const juce::Identifier& type);

    /** Removes the property from the node and from every node below it, without undo. */
    void removePropertyEverywhere (juce::ValueTree& tree, const juce::Identifier& property);

    //==============================================================================
    /** The path of a node from the top of the tree it belongs to. */
    TreePath pathOfNode (const juce::ValueTree& node);

    /** Resolves a path below `root` (whose type must equal the first step's);
        an invalid tree when any step is missing. */
    juce::ValueTree findNodeByPath (const TreePath& path, const juce::ValueTree& root);

    /** Merges `source` into `destination` by path: properties of nodes found
        are set through the undo manager, missing nodes are appended to their
        parent through it; nothing in `destination` is ever removed. Takes
        time linear in the trees' sizes. */
    void mergeTreeByPath (juce::ValueTree& destination, const juce::ValueTree& source, juce::UndoManager* undoManager);

    /** The other half of a restore: removes through the undo manager every
        property and node of `destination` that `carried` (the destination's
        saved form: a copy without what a state never carries) holds at the
        same path and `source` lacks. After mergeTreeByPath, `destination`
        then carries what `source` holds and nothing more, and keeps its
        runtime parts. */
    void removeWhatSourceLacks (juce::ValueTree& destination, const juce::ValueTree& carried,
                                const juce::ValueTree& source, juce::UndoManager* undoManager);
} // namespace hvk
