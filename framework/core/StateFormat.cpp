/*
 * Reads and writes the processor's saved state as a juce::ValueTree, either as XML or in JUCE's
 * binary form, and cleans what comes in. parseStateBytes picks the reader from a leading "<?xml".
 * writeStateBytes writes either form, and readsBackWhenWritten checks that the state, with its
 * growing values at their longest, would still fit the read limits once written. Other helpers
 * turn numeric texts into numbers, drop non-finite numbers and non-state children, and pack
 * version texts into comparable integers. A TreePath addresses a node by each step's type and its
 * occurrence among same-typed siblings; mergeTreeByPath and removeWhatSourceLacks use it to lay
 * one tree over another with an explicit stack rather than recursion.
 */
#include "core/StateFormat.h"

#include "core/HardenedXmlReader.h"
#include "core/Identifiers.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <vector>

namespace hvk
{
    namespace
    {
        bool isNumericText (const juce::String& text)
        {
            // Only the length (1 to 63 characters) and the character set are checked, not the
            // order of the characters.
            const auto length = text.length();
            return length >= 1 && length <= 63 && text.containsOnly ("0123456789,. +-e");
        }

        /** "nan", "+inf", "-Infinity" and their kin: texts that every number
            reader turns into a non-finite value. */
        bool isNonFiniteWord (const juce::String& text)
        {
            // Trimming and lowercasing first lets " +Inf " count; at most one leading sign is
            // dropped.
            auto word = text.trim().toLowerCase();
            if (word.startsWithChar ('+') || word.startsWithChar ('-'))
                word = word.substring (1);

            return word == "nan" || word == "inf" || word == "infinity";
        }

        // Returns an int when the value fits 32 bits, otherwise an int64. Texts with '.', ',' or
        // 'e', or with more than 18 digits, become doubles. For example, "42" gives int 42 and
        // "3000000000" gives an int64.
        juce::var numberFromText (const juce::String& text)
        {
            // Past 18 digits an integer may not fit 64 bits, where JUCE's
            // reader would wrap (or overflow negating): read those as doubles.
            const auto numDigits = text.length() - text.removeCharacters ("0123456789").length();
            if (text.containsAnyOf (".,e") || numDigits > 18)
                return text.getDoubleValue();

            const auto wide = text.getLargeIntValue();
            if (wide >= std::numeric_limits<int>::min() && wide <= std::numeric_limits<int>::max())
                return static_cast<int> (wide);

            return wide;
        }

        /** A version piece read from its optional sign and leading digits,
            its size held to 2^24 so that the sum of three cannot overflow;
            0 without digits. */
        juce::int64 readVersionPiece (const juce::String& piece)
        {
            // 1 << 24 is 16777216. The loop stops once the value reaches it, and min() clamps the
            // last step's overshoot. For "99999999", the value is 9999999 after seven digits, the
            // eighth digit makes it 99999999, the loop ends, and the result is 16777216.
            constexpr juce::int64 largest = 1 << 24;
            auto p = piece.getCharPointer();

            // A sign is read only as the first character, so "-3" gives -3 and "abc" gives 0.
            const auto negative = *p == '-';
            if (*p == '-' || *p == '+')
                ++p;

            juce::int64 value = 0;
            for (; juce::CharacterFunctions::isDigit (*p) && value < largest; ++p)
                value = value * 10 + (*p - '0');

            value = std::min (value, largest);
            return negative ? -value : value;
        }

        bool isNumber (const juce::var& value)
        {
            // Bools count as numbers, so readFiniteNumber reads them as 1.0 or 0.0.
            return value.isInt() || value.isInt64() || value.isDouble() || value.isBool();
        }

        template <typename Visitor>
        void forEachNode (juce::ValueTree& tree, Visitor&& visit)
        {
            // The parent is visited before its children. Each child is a ValueTree handle on the
            // same shared node, so the visitor edits the tree itself; recursion depth follows the
            // tree's depth.
            visit (tree);
            for (auto child : tree)
                forEachNode (child, visit);
        }

        /** Whether every attribute at or below the element may go to JUCE's
            tree reader, which decodes "base64:" attributes on its own terms. */
        bool hasOnlySafeAttributes (const juce::XmlElement& element)
        {
            // One failing attribute anywhere below the element rejects the whole document, and
            // parseStateBytes then returns an invalid tree.
            for (int i = 0; i < element.getNumAttributes(); ++i)
                if (! isBinaryPropertyText (element.getAttributeName (i), element.getAttributeValue (i)))
                    return false;

            for (const auto* child : element.getChildIterator())
                if (! hasOnlySafeAttributes (*child))
                    return false;

            return true;
        }

        /** The element ValueTree::createXml makes, binary properties written
            as it writes them ("base64:" and the name, "<count>.<data>"), but
            with every text that XML cannot carry mended: JUCE would write it
            as a reference that no reader takes, and the whole state would be
            lost with it. */
        std::unique_ptr<juce::XmlElement> toXml (const juce::ValueTree& node)
        {
            auto element = std::make_unique<juce::XmlElement> (node.getType());

            for (int i = 0; i < node.getNumProperties(); ++i)
            {
                const auto name = node.getPropertyName (i);
                const auto& value = node[name];

                // Binary data gets the "base64:" prefix on its name and the MemoryBlock's own
                // base64 text as its value.
                if (const auto* data = value.getBinaryData())
                    element->setAttribute ("base64:" + name.toString(), data->toBase64Encoding());
                else
                    element->setAttribute (name, HardenedXmlReader::replaceUnwritableCharacters (value.toString()));
            }

            // Children are walked from the last and prepended, so they end in tree order: for A,
            // B, C, first C is added, then B before it, then A.
            for (int i = node.getNumChildren(); --i >= 0;)
                element->prependChildElement (toXml (node.getChild (i)).release());

            return element;
        }

        /** Text values that XML cannot carry become writable as they come in,
            so what is restored is what is saved, in either form. */
        void mendUnwritableText (juce::ValueTree& tree)
        {
            forEachNode (tree, [] (juce::ValueTree& node) {
                for (int i = 0; i < node.getNumProperties(); ++i)
                {
                    const auto name = node.getPropertyName (i);
                    // Only string properties holding a character XML cannot carry are rewritten,
                    // with no undo manager; every other value stays as it is.
                    if (const auto& value = node[name]; value.isString() && HardenedXmlReader::holdsUnwritableCharacter (value.toString()))
                        node.setProperty (name, HardenedXmlReader::replaceUnwritableCharacters (value.toString()), nullptr);
                }
            });
        }

        /** Whether the tree stays within the readers' limits on nesting,
            children, properties and items (ParseGuard.h). */
        bool isWithinTreeLimits (const juce::ValueTree& node, int depth, int& itemsLeft)
        {
            // Each node costs one item plus one per property. The budget is shared by reference
            // across the whole tree: a root with two properties and one child with one property
            // uses 3 + 2 = 5 items.
            itemsLeft -= 1 + node.getNumProperties();
            // The root is at depth 0, so a chain of maxSafeNestingDepth nodes already fails.
            if (depth >= maxSafeNestingDepth || itemsLeft < 0
                || node.getNumProperties() > maxAttributesPerElement || node.getNumChildren() > maxChildrenPerElement)
                return false;

            for (const auto& child : node)
                if (! isWithinTreeLimits (child, depth + 1, itemsLeft))
                    return false;

            return true;
        }

        /** The processor's own identifiers, created now: these two keys are
            not part of the load-time vocabulary. */
        const juce::Identifier& valrangesKey()
        {
            // Function-local statics are created on first call, not at load time.
            static const juce::Identifier key ("valranges");
            return key;
        }

        const juce::Identifier& stringtablesKey()
        {
            static const juce::Identifier key ("stringtables");
            return key;
        }
    } // namespace

    const juce::Array<juce::Identifier>& textStateProperties()
    {
        static const juce::Array<juce::Identifier> properties { id::progname.get(), id::presetdesc.get() };
        return properties;
    }

    //==============================================================================
    juce::ValueTree parseStateBytes (const void* data, size_t numBytes)
    {
        // Null or empty input yields an invalid tree rather than an error.
        if (data == nullptr || numBytes == 0)
            return {};

        const auto* bytes = static_cast<const char*> (data);

        // Documents larger than the largest int are refused before either reader sees them.
        if (numBytes > static_cast<size_t> (std::numeric_limits<int>::max()))
            return {};

        // The size test guarantees the five bytes memcmp reads. Only input that starts exactly
        // with "<?xml" is read as XML; anything else, a leading byte-order mark or whitespace
        // included, goes to the binary path.
        if (numBytes > 4 && std::memcmp (bytes, "<?xml", 5) == 0)
        {
            const auto xml = HardenedXmlReader::parse (bytes, numBytes);
            if (xml == nullptr || ! hasOnlySafeAttributes (*xml))
                return {};

            // The XML path does not run mendUnwritableText: the binary reader's result is mended
            // at the end instead.
            return juce::ValueTree::fromXml (*xml);
        }

        if (! isBinaryTreeSafeToRead (data, numBytes))
            return {};

        auto tree = juce::ValueTree::readFromData (data, numBytes);
        // Binary text may hold characters XML cannot carry, so they are replaced now, and a later
        // XML save writes the same values.
        mendUnwritableText (tree);
        return tree;
    }

    void writeStateBytes (const juce::ValueTree& state, juce::MemoryBlock& destination, bool asXml)
    {
        // Writes from the block's start; the stream trims the block to what it wrote.
        juce::MemoryOutputStream out (destination, false);

        if (! asXml)
        {
            // The binary form is written whether or not the state is valid.
            state.writeToStream (out);
            return;
        }

        // An invalid state in XML form writes nothing, so the destination ends empty and readsBack
        // fails on its size of 0.
        if (state.isValid())
            toXml (state)->writeTo (out, juce::XmlElement::TextFormat());
    }

    bool readsBack (const juce::ValueTree& state, const juce::MemoryBlock& written)
    {
        // The item budget starts at maxItemsPerDocument and is consumed across the whole tree by
        // isWithinTreeLimits.
        auto itemsLeft = maxItemsPerDocument;
        return state.isValid() && isWithinTreeLimits (state, 0, itemsLeft)
               && written.getSize() > 0 && written.getSize() <= largestDocumentBytes;
    }

    bool readsBackWhenWritten (const juce::ValueTree& state, bool asXml, const std::vector<GrowingValue>& growing)
    {
        if (! state.isValid())
            return false;

        // A copy is made only when values will be widened, so the caller's state is never changed.
        // Without growing values, the handle is only read.
        auto atLongest = growing.empty() ? state : state.createCopy();

        for (const auto& value : growing)
        {
            // A growing value whose path finds no node is skipped.
            auto node = findNodeByPath (value.path, atLongest);
            if (! node.isValid())
                continue;

            // JUCE writes a number in ASCII; a text's character is written
            // as "&#1114109;" in XML and in four bytes in UTF-8.
            const auto length = std::max (value.longestText, node[value.property].toString().length());
            // Free text is filled with U+10FFFD, the widest character in either form, and other
            // values with '9'. For example, a non-free value with longestText 5 becomes "99999".
            const auto widest = value.freeText ? juce::String::charToString (0x10fffd) : juce::String ("9");
            node.setProperty (value.property, juce::String::repeatedString (widest, length), nullptr);
        }

        juce::MemoryBlock written;
        // The widened copy is written in the requested form and checked against the same limits a
        // reader applies.
        writeStateBytes (atLongest, written, asXml);
        return readsBack (atLongest, written);
    }

    void stampStateHeader (juce::ValueTree& state)
    {
        state.setProperty (id::magic, JucePlugin_Name, nullptr);
        state.setProperty (id::version, stateFormatVersion, nullptr);
        state.setProperty (id::pluginversion, JucePlugin_VersionString, nullptr);
    }

    bool hasValidMagic (const juce::ValueTree& state)
    {
        // The magic must equal the plug-in name exactly; a missing property fails.
        return state.isValid()
               && state.hasProperty (id::magic)
               && state[id::magic].toString() == JucePlugin_Name;
    }

    int versionToInt (const juce::String& versionText)
    {
        juce::StringArray pieces;
        // Pieces split on '.' or ','. "1.2.3" packs as (1 * 256 + 2) * 256 + 3 = 66051; missing
        // pieces count as 0, so "2" gives 131072, and pieces after the third are ignored.
        pieces.addTokens (versionText, ".,", "");
        pieces.trim();
        pieces.removeEmptyStrings();

        // Summed wide and saturated, so that no text wraps round to a small
        // number and passes for an older version.
        juce::int64 result = 0;
        // With each piece at most 2^24, the sum stays near 2^40, well inside int64, before it is
        // saturated into the int range.
        for (int i = 0; i < 3; ++i)
            result = result * 256 + (i < pieces.size() ? readVersionPiece (pieces[i]) : 0);

        return static_cast<int> (juce::jlimit (static_cast<juce::int64> (std::numeric_limits<int>::min()),
                                               static_cast<juce::int64> (std::numeric_limits<int>::max()),
                                               result));
    }

    //==============================================================================
    void removeNonStateParts (juce::ValueTree& state)
    {
        // Only the first child of each of these names, directly under the root, is removed.
        for (const auto* key : { &valrangesKey(), &stringtablesKey() })
        {
            const auto child = state.getChildWithName (*key);
            if (child.isValid())
                state.removeChild (child, nullptr);
        }

        // Matching nodes are removed at any depth. A root of that type has no parent and stays.
        removeChildrenOfType (state, id::guievents);
        removeChildrenOfType (state, id::globalparams);
        removeChildrenOfType (state, id::vd);
        // vd is removed both as a child type and as a property on every node.
        removePropertyEverywhere (state, id::vd);
        removePropertyEverywhere (state, id::presetundotimestamp);
    }

    void convertNumericStrings (juce::ValueTree& tree,
                                juce::UndoManager* undoManager,
                                const juce::Array<juce::Identifier>& textProperties)
    {
        // Every property not in textProperties whose text passes isNumericText is replaced by
        // numberFromText's value through undoManager, values that are already numbers included.
        forEachNode (tree, [&] (juce::ValueTree& node) {
            for (int i = 0; i < node.getNumProperties(); ++i)
            {
                const auto name = node.getPropertyName (i);
                if (textProperties.contains (name))
                    continue;

                // A number that is not finite has no text: JUCE would turn it
                // into an integer on the way.
                const auto& value = node[name];
                if (value.isDouble() && ! std::isfinite (static_cast<double> (value)))
                    continue;

                const auto text = value.toString();
                if (isNumericText (text))
                    node.setProperty (name, numberFromText (text), undoManager);
            }
        });
    }

    std::optional<double> readFiniteNumber (const juce::var& value)
    {
        double number = 0.0;

        // Numbers are read directly and numeric texts are parsed; anything else has no number.
        if (isNumber (value))
            number = static_cast<double> (value);
        else if (value.isString() && isNumericText (value.toString()))
            number = value.toString().getDoubleValue();
        else
            return std::nullopt;

        if (! std::isfinite (number))
            return std::nullopt;

        return number;
    }

    void removeNonFiniteNumbers (juce::ValueTree& tree, const juce::Array<juce::Identifier>& textProperties)
    {
        forEachNode (tree, [&] (juce::ValueTree& node) {
            // Walks the properties from the last, because removeProperty shifts the indices of
            // later properties.
            for (int i = node.getNumProperties(); --i >= 0;)
            {
                const auto name = node.getPropertyName (i);
                if (textProperties.contains (name))
                    continue;

                const auto& value = node[name];
                // "1e999" passes isNumericText and parses to infinity, so it is removed.
                // "-Infinity" fails isNumericText because of its letters and is caught by
                // isNonFiniteWord instead.
                const auto numeric = isNumber (value) || (value.isString() && isNumericText (value.toString()));
                const auto nonFinite = (numeric && ! readFiniteNumber (value).has_value())
                                       || (value.isString() && isNonFiniteWord (value.toString()));

                if (nonFinite)
                    node.removeProperty (name, nullptr);
            }
        });
    }

    void removeChildrenOfType (juce::ValueTree& tree, const juce::Identifier& type)
    {
        // A matching node is removed with its whole subtree; nothing inside it is searched.
        if (tree.hasType (type))
        {
            auto parent = tree.getParent();
            if (parent.isValid())
                parent.removeChild (tree, nullptr);
            return;
        }

        // Goes backwards so that removing child i does not shift children still to visit.
        for (int i = tree.getNumChildren(); --i >= 0;)
        {
            auto child = tree.getChild (i);
            removeChildrenOfType (child, type);
        }
    }

    void removePropertyEverywhere (juce::ValueTree& tree, const juce::Identifier& property)
    {
        forEachNode (tree, [&] (juce::ValueTree& node) { node.removeProperty (property, nullptr); });
    }

    //==============================================================================
    namespace
    {
        // Counts earlier siblings of the same type: among children A, B, A, A, the last A (index
        // 3) has occurrence 2. Cost grows with the node's index.
        int occurrenceAmongSiblings (const juce::ValueTree& node)
        {
            const auto parent = node.getParent();
            const auto index = parent.indexOf (node);

            int occurrence = 0;
            for (int i = 0; i < index; ++i)
                if (parent.getChild (i).hasType (node.getType()))
                    ++occurrence;

            return occurrence;
        }

        juce::ValueTree childOfTypeAt (const juce::ValueTree& parent, const juce::Identifier& type, int occurrence)
        {
            // occurrence is counted down only for children of the matching type, because of the
            // short-circuit; a negative occurrence never matches.
            for (const auto& child : parent)
                if (child.hasType (type) && occurrence-- == 0)
                    return child;

            return {};
        }

        /** A node's children grouped by type, in order, so that the n-th
            child of a type is found without walking the siblings. */
        class ChildrenByType
        {
        public:
            explicit ChildrenByType (const juce::ValueTree& parent)
            {
                // A single pass over the children keeps each type's list in sibling order, so the
                // list index equals the occurrence pathOfNode gives.
                for (const auto& child : parent)
                    children[child.getType()].push_back (child);
            }

            /** The child of that type at that occurrence; invalid when there is none. */
            juce::ValueTree find (const juce::Identifier& type, int occurrence) const
            {
                const auto ofType = children.find (type);
                // A missing type, a negative occurrence or one past the list gives an invalid
                // tree.
                if (ofType == children.end() || occurrence < 0 || static_cast<size_t> (occurrence) >= ofType->second.size())
                    return {};

                return ofType->second[static_cast<size_t> (occurrence)];
            }

        private:
            std::map<juce::Identifier, std::vector<juce::ValueTree>> children;
        };
    } // namespace

    TreePath pathOfNode (const juce::ValueTree& node)
    {
        TreePath path;

        // Walks up to the root and inserts each step at the front, so the path runs root first.
        // The root's occurrence is always 0.
        for (auto current = node; current.isValid(); current = current.getParent())
        {
            const auto isRoot = ! current.getParent().isValid();
            path.insert (path.begin(), { current.getType(), isRoot ? 0 : occurrenceAmongSiblings (current) });
        }

        return path;
    }

    juce::ValueTree findNodeByPath (const TreePath& path, const juce::ValueTree& root)
    {
        // The root must have the first step's type; that step's occurrence is not checked.
        if (path.empty() || ! root.isValid() || ! root.hasType (path.front().first))
            return {};

        auto current = root;
        // The walk stops at the first step with no matching child and returns an invalid tree.
        for (size_t step = 1; step < path.size() && current.isValid(); ++step)
            current = childOfTypeAt (current, path[step].first, path[step].second);

        return current;
    }

    void mergeTreeByPath (juce::ValueTree& destination, const juce::ValueTree& source, juce::UndoManager* undoManager)
    {
        // Source properties overwrite the destination's. Destination properties and children the
        // source lacks are kept; the source's missing nodes are created.
        if (! source.isValid() || ! destination.isValid() || ! destination.hasType (source.getType()))
            return;

        // Source nodes with their counterparts, parents before children and
        // children in order, so that nodes the destination lacks are created
        // (when visited) before their own children are visited. A node's
        // counterpart is found among its parent's children once, for all of
        // them, never by walking the path from the root.
        struct Step
        {
            juce::ValueTree node, target, parentOfNew;
        };
        std::vector<Step> pending { { source, destination, {} } };

        while (! pending.empty())
        {
            auto step = pending.back();
            pending.pop_back();

            // A node with a counterpart gets each source property set through undoManager.
            if (step.target.isValid())
            {
                for (int i = 0; i < step.node.getNumProperties(); ++i)
                {
                    const auto name = step.node.getPropertyName (i);
                    step.target.setProperty (name, step.node[name], undoManager);
                }
            }
            else
            {
                // A new node takes its properties without undo and is then appended with undo, so
                // one undo step removes the whole node.
                step.target = juce::ValueTree (step.node.getType());
                step.target.copyPropertiesFrom (step.node, nullptr);
                step.parentOfNew.appendChild (step.target, undoManager);
            }

            // For a freshly created target this index is empty, so every child of a new node is
            // created too, under parentOfNew.
            const ChildrenByType counterparts (step.target);
            std::map<juce::Identifier, int> seenOfType;
            const auto firstChild = pending.size();

            for (const auto& child : step.node)
            {
                // The n-th source child of a type is matched with the n-th destination child of
                // the same type.
                const auto match = counterparts.find (child.getType(), seenOfType[child.getType()]++);
                pending.push_back ({ child, match, match.isValid() ? juce::ValueTree() : step.target });
            }

            // The children were pushed in order; reversing them makes pop_back take the first
            // child next. For A, B, C the stack ends C, B, A and A is visited first, so new
            // children are appended in source order.
            std::reverse (pending.begin() + static_cast<std::ptrdiff_t> (firstChild), pending.end());
        }
    }

    void removeWhatSourceLacks (juce::ValueTree& destination, const juce::ValueTree& carried,
                                const juce::ValueTree& source, juce::UndoManager* undoManager)
    {
        // Removes from the destination only what `carried` holds and `source` lacks; anything
        // absent from `carried` is left alone.
        if (! destination.isValid() || ! carried.hasType (destination.getType()) || ! source.hasType (destination.getType()))
            return;

        // Node triples at the same path, walked without recursion.
        struct Step
        {
            juce::ValueTree target, carriedNode, counterpart;
        };
        std::vector<Step> pending { { destination, carried, source } };

        while (! pending.empty())
        {
            auto step = pending.back();
            pending.pop_back();

            for (int i = step.target.getNumProperties(); --i >= 0;)
            {
                const auto name = step.target.getPropertyName (i);
                // A property is removed only when `carried` has it and the counterpart does not.
                if (step.carriedNode.hasProperty (name) && ! step.counterpart.hasProperty (name))
                    step.target.removeProperty (name, undoManager);
            }

            const ChildrenByType carriedChildren (step.carriedNode);
            const ChildrenByType counterpartChildren (step.counterpart);
            std::map<juce::Identifier, int> seenOfType;
            std::vector<juce::ValueTree> lacking;

            for (const auto& child : step.target)
            {
                const auto occurrence = seenOfType[child.getType()]++;
                const auto carriedChild = carriedChildren.find (child.getType(), occurrence);
                // Children with no counterpart in `carried` are kept and not descended into.
                if (! carriedChild.isValid())
                    continue;

                const auto match = counterpartChildren.find (child.getType(), occurrence);
                // A child present in both `carried` and `source` is descended into; one present
                // only in `carried` is removed whole.
                if (match.isValid())
                    pending.push_back ({ child, carriedChild, match });
                else
                    lacking.push_back (child);
            }

            // Removal waits until the loop over the target's children has ended, so that loop is
            // not disturbed.
            for (const auto& child : lacking)
                step.target.removeChild (child, undoManager);
        }
    }
} // namespace hvk
