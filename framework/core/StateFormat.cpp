#include "StateFormat.h"

#include "Identifiers.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <map>

namespace hvk
{
    namespace
    {
        bool isNumericText (const juce::String& text)
        {
            const auto length = text.length();
            return length >= 1 && length <= 63 && text.containsOnly ("0123456789,. +-e");
        }

        /** "nan", "+inf", "-Infinity" and their kin: texts that every number
            reader turns into a non-finite value. */
        bool isNonFiniteWord (const juce::String& text)
        {
            auto word = text.trim().toLowerCase();
            if (word.startsWithChar ('+') || word.startsWithChar ('-'))
                word = word.substring (1);

            return word == "nan" || word == "inf" || word == "infinity";
        }

        juce::var numberFromText (const juce::String& text)
        {
            if (text.containsAnyOf (".,e"))
                return text.getDoubleValue();

            const auto wide = text.getLargeIntValue();
            if (wide >= std::numeric_limits<int>::min() && wide <= std::numeric_limits<int>::max())
                return static_cast<int> (wide);

            return wide;
        }

        bool isNumber (const juce::var& value)
        {
            return value.isInt() || value.isInt64() || value.isDouble() || value.isBool();
        }

        template <typename Visitor>
        void forEachNode (juce::ValueTree& tree, Visitor&& visit)
        {
            visit (tree);
            for (auto child : tree)
                forEachNode (child, visit);
        }

        /** The processor's own identifiers, created now: these two keys are
            not part of the load-time vocabulary. */
        const juce::Identifier& valrangesKey()
        {
            static const juce::Identifier key ("valranges");
            return key;
        }

        const juce::Identifier& stringtablesKey()
        {
            static const juce::Identifier key ("stringtables");
            return key;
        }

        //==============================================================================
        // JUCE's readers trust the counts in the data: a broken file could make
        // them reserve gigabytes, loop for minutes or recurse until the stack
        // runs out. These checks walk the bytes first and refuse such data.

        constexpr int maxStateDepth = 64;

        bool countFits (int count, juce::MemoryInputStream& in)
        {
            return count >= 0 && count <= in.getNumBytesRemaining();
        }

        /** Walks one stored value exactly as JUCE's reader will: numbers and
            booleans take a fixed size whatever length they claim, so the walk
            must not trust that length either, or bytes hidden behind it would
            reach the reader unchecked. */
        bool skipBinaryValue (juce::MemoryInputStream& in, int depth)
        {
            const auto numBytes = in.readCompressedInt();
            if (! countFits (numBytes, in))
                return false;

            if (numBytes == 0)
                return true;

            const auto end = in.getPosition() + numBytes;

            // JUCE's stream markers for stored values.
            enum : char { intMarker = 1, trueMarker = 2, falseMarker = 3, doubleMarker = 4, int64Marker = 6, arrayMarker = 7 };

            switch (in.readByte())
            {
                case intMarker:
                    in.skipNextBytes (4);
                    return true;
                case trueMarker:
                case falseMarker:
                    return true;
                case doubleMarker:
                case int64Marker:
                    in.skipNextBytes (8);
                    return true;
                case arrayMarker:
                {
                    const auto count = in.readCompressedInt();
                    if (depth >= maxStateDepth || ! countFits (count, in))
                        return false;

                    for (int i = 0; i < count; ++i)
                        if (! skipBinaryValue (in, depth + 1))
                            return false;

                    return true;
                }
                default:
                    return in.setPosition (end);
            }
        }

        bool isWellFormedBinaryNode (juce::MemoryInputStream& in, int depth)
        {
            if (depth >= maxStateDepth || in.readString().isEmpty())
                return false;

            const auto numProperties = in.readCompressedInt();
            if (! countFits (numProperties, in))
                return false;

            for (int i = 0; i < numProperties; ++i)
                if (in.readString().isEmpty() || ! skipBinaryValue (in, depth))
                    return false;

            const auto numChildren = in.readCompressedInt();
            if (! countFits (numChildren, in))
                return false;

            for (int i = 0; i < numChildren; ++i)
                if (! isWellFormedBinaryNode (in, depth + 1))
                    return false;

            return true;
        }

        bool startsWith (juce::CharPointer_UTF8 p, const char* text)
        {
            return juce::CharacterFunctions::compareUpTo (p, juce::CharPointer_ASCII (text), (int) std::strlen (text)) == 0;
        }

        /** Moves p just past the next `end`, or to the terminating null. */
        juce::CharPointer_UTF8 skipPast (juce::CharPointer_UTF8 p, const char* end)
        {
            const auto found = p.indexOf (juce::CharPointer_ASCII (end));
            return found < 0 ? p.findTerminatingNull() : p + (found + (int) std::strlen (end));
        }

        /** Element nesting of XML text, counted from its tags as JUCE's
            recursive parser will meet them: a start tag goes one level down
            unless it closes itself, and any closing tag comes one level up.
            Quoted attribute values, comments, CDATA sections and processing
            instructions are passed over, so a "/>" or "<" inside them counts
            for nothing. A document type declaration could define entities that
            expand into elements the count never sees, and no state has one:
            such text is refused. */
        bool isXmlNestingShallow (const juce::String& text)
        {
            int depth = 0;
            auto p = text.getCharPointer();

            while (! p.isEmpty())
            {
                if (*p != '<')
                {
                    ++p;
                    continue;
                }

                if (startsWith (p, "<!--"))
                    p = skipPast (p, "-->");
                else if (startsWith (p, "<![CDATA["))
                    p = skipPast (p, "]]>");
                else if (startsWith (p, "<?"))
                    p = skipPast (p, "?>");
                else if (startsWith (p, "<!"))
                    return false;
                else if (startsWith (p, "</"))
                {
                    depth = std::max (0, depth - 1);
                    p = skipPast (p, ">");
                }
                else
                {
                    juce::juce_wchar quote = 0;
                    juce::juce_wchar previous = 0;

                    for (++p; ! p.isEmpty(); ++p)
                    {
                        const auto c = *p;

                        if (quote != 0)
                        {
                            if (c == quote)
                                quote = 0;
                        }
                        else if (c == '"' || c == '\'')
                            quote = c;
                        else if (c == '>')
                            break;

                        previous = c;
                    }

                    const auto closesItself = previous == '/' && ! p.isEmpty();
                    if (! closesItself && ++depth > maxStateDepth)
                        return false;

                    if (! p.isEmpty())
                        ++p;
                }
            }

            return true;
        }
    } // namespace

    const juce::Array<juce::Identifier>& textStateProperties()
    {
        static const juce::Array<juce::Identifier> properties { id::progname.get(), id::presetdesc.get() };
        return properties;
    }

    bool isXmlSafeToParse (const juce::String& text)
    {
        return isXmlNestingShallow (text);
    }

    //==============================================================================
    juce::ValueTree parseStateBytes (const void* data, size_t numBytes)
    {
        if (data == nullptr || numBytes == 0)
            return {};

        const auto* bytes = static_cast<const char*> (data);

        if (numBytes > static_cast<size_t> (std::numeric_limits<int>::max()))
            return {};

        if (numBytes > 4 && std::memcmp (bytes, "<?xml", 5) == 0)
        {
            const auto text = juce::String::fromUTF8 (bytes, static_cast<int> (numBytes));
            return isXmlNestingShallow (text) ? juce::ValueTree::fromXml (text) : juce::ValueTree();
        }

        juce::MemoryInputStream check (data, numBytes, false);
        if (! isWellFormedBinaryNode (check, 0))
            return {};

        return juce::ValueTree::readFromData (data, numBytes);
    }

    void writeStateBytes (const juce::ValueTree& state, juce::MemoryBlock& destination, bool asXml)
    {
        // Writes from the block's start; the stream trims the block to what it wrote.
        juce::MemoryOutputStream out (destination, false);

        if (! asXml)
        {
            state.writeToStream (out);
            return;
        }

        if (auto xml = state.createXml())
            xml->writeTo (out, juce::XmlElement::TextFormat());
    }

    void stampStateHeader (juce::ValueTree& state)
    {
        state.setProperty (id::magic, JucePlugin_Name, nullptr);
        state.setProperty (id::version, stateFormatVersion, nullptr);
        state.setProperty (id::pluginversion, JucePlugin_VersionString, nullptr);
    }

    bool hasValidMagic (const juce::ValueTree& state)
    {
        return state.isValid()
               && state.hasProperty (id::magic)
               && state[id::magic].toString() == JucePlugin_Name;
    }

    int versionToInt (const juce::String& versionText)
    {
        juce::StringArray pieces;
        pieces.addTokens (versionText, ".,", "");
        pieces.trim();
        pieces.removeEmptyStrings();

        int result = 0;
        for (int i = 0; i < 3; ++i)
        {
            const auto piece = i < pieces.size() ? pieces[i] : juce::String();
            result = result * 256 + piece.getIntValue();
        }
        return result;
    }

    //==============================================================================
    void removeNonStateParts (juce::ValueTree& state)
    {
        for (const auto* key : { &valrangesKey(), &stringtablesKey() })
        {
            const auto child = state.getChildWithName (*key);
            if (child.isValid())
                state.removeChild (child, nullptr);
        }

        removeChildrenOfType (state, id::guievents);
        removeChildrenOfType (state, id::globalparams);
        removeChildrenOfType (state, id::vd);
        removePropertyEverywhere (state, id::vd);
        removePropertyEverywhere (state, id::presetundotimestamp);
    }

    void convertNumericStrings (juce::ValueTree& tree,
                                juce::UndoManager* undoManager,
                                const juce::Array<juce::Identifier>& textProperties)
    {
        forEachNode (tree, [&] (juce::ValueTree& node)
        {
            for (int i = 0; i < node.getNumProperties(); ++i)
            {
                const auto name = node.getPropertyName (i);
                if (textProperties.contains (name))
                    continue;

                const auto text = node[name].toString();
                if (isNumericText (text))
                    node.setProperty (name, numberFromText (text), undoManager);
            }
        });
    }

    std::optional<double> readFiniteNumber (const juce::var& value)
    {
        double number = 0.0;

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
        forEachNode (tree, [&] (juce::ValueTree& node)
        {
            for (int i = node.getNumProperties(); --i >= 0;)
            {
                const auto name = node.getPropertyName (i);
                if (textProperties.contains (name))
                    continue;

                const auto& value = node[name];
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
        if (tree.hasType (type))
        {
            auto parent = tree.getParent();
            if (parent.isValid())
                parent.removeChild (tree, nullptr);
            return;
        }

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
            for (const auto& child : parent)
                if (child.hasType (type) && occurrence-- == 0)
                    return child;

            return {};
        }
    } // namespace

    TreePath pathOfNode (const juce::ValueTree& node)
    {
        TreePath path;

        for (auto current = node; current.isValid(); current = current.getParent())
        {
            const auto isRoot = ! current.getParent().isValid();
            path.insert (path.begin(), { current.getType(), isRoot ? 0 : occurrenceAmongSiblings (current) });
        }

        return path;
    }

    juce::ValueTree findNodeByPath (const TreePath& path, const juce::ValueTree& root)
    {
        if (path.empty() || ! root.isValid() || ! root.hasType (path.front().first))
            return {};

        auto current = root;
        for (size_t step = 1; step < path.size() && current.isValid(); ++step)
            current = childOfTypeAt (current, path[step].first, path[step].second);

        return current;
    }

    void mergeTreeByPath (juce::ValueTree& destination, const juce::ValueTree& source, juce::UndoManager* undoManager)
    {
        if (! source.isValid())
            return;

        // Parents before children, children in order, so that nodes the
        // destination lacks are created before their own children are visited.
        std::vector<std::pair<juce::ValueTree, TreePath>> pending;
        pending.push_back ({ source, TreePath { { source.getType(), 0 } } });

        while (! pending.empty())
        {
            const auto [node, path] = pending.back();
            pending.pop_back();

            if (auto target = findNodeByPath (path, destination); target.isValid())
            {
                for (int i = 0; i < node.getNumProperties(); ++i)
                {
                    const auto name = node.getPropertyName (i);
                    target.setProperty (name, node[name], undoManager);
                }
            }
            else
            {
                auto parent = findNodeByPath (TreePath (path.begin(), path.end() - 1), destination);
                if (path.size() > 1 && parent.isValid())
                {
                    juce::ValueTree created (node.getType());
                    created.copyPropertiesFrom (node, nullptr);
                    parent.appendChild (created, undoManager);
                }
            }

            std::map<juce::Identifier, int> seenOfType;
            std::vector<std::pair<juce::ValueTree, TreePath>> children;
            for (const auto& child : node)
            {
                auto childPath = path;
                childPath.push_back ({ child.getType(), seenOfType[child.getType()]++ });
                children.push_back ({ child, std::move (childPath) });
            }

            pending.insert (pending.end(), children.rbegin(), children.rend());
        }
    }
} // namespace hvk
