/*
 * Exercises the state-format helpers through their effects: numeric text becoming numbers, version
 * strings becoming ordered integers, merging and locating nodes by type-occurrence paths,
 * stripping runtime parts and non-finite numbers, and reading state bytes back. Each test builds a
 * small ValueTree, often from XML through parseXml, calls one helper and compares the result with
 * an expected tree or value. The byte tests feed malformed and deeply nested input to
 * parseStateBytes and expect an invalid tree rather than a crash. The last test ties
 * longestNumberText to the longest text juce::var produces for a finite double.
 */
#include "core/Identifiers.h"
#include "core/StateFormat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
    // An ordinary property, expected to be converted, unlike progname and presetdesc, which must
    // keep their text.
    const juce::Identifier value { "value" };

    // Builds test trees from literal XML so inputs and expected results read side by side.
    juce::ValueTree parseXml (const char* xml)
    {
        return juce::ValueTree::fromXml (juce::String (xml));
    }
} // namespace

TEST (StateFormat, NumericTextsBecomeNumbersAndTextPropertiesKeepTheirText)
{
    // One conversion case; expectDouble marks results that must be stored as double, not as int or
    // int64.
    struct Case
    {
        juce::var input;
        juce::var expected;
        bool expectDouble;
    };

    // Texts of 18 digits or fewer stay integers (int64 once past 32 bits), longer ones become
    // doubles, and text that does not start like a number, including the empty string and 64 ones,
    // stays text.
    const Case cases[] = {
        { "75", 75, false },
        { "007", 7, false },
        { " ", 0, false },    // a single blank reads as 0
        { "1,5", 1.0, true }, // read up to the comma
        { "-6.0", -6.0, true },
        { "1e3", 1000.0, true },
        { "3000000000", juce::int64 { 3000000000 }, false }, // wider than 32 bits: kept whole
        { "-999999999999999999", juce::int64 { -999999999999999999 }, false },
        { "-9223372036854775808", -9223372036854775808.0, true }, // past 18 digits: no wrap, no overflow
        { "99999999999999999999", 1e20, true },
        { true, 1, false },
        { 125.0, 125.0, true },
        { "Bright Air", "Bright Air", false },
        { "", "", false },
        { juce::String::repeatedString ("1", 64), juce::String::repeatedString ("1", 64), false },
    };

    for (const auto& c : cases)
    {
        juce::ValueTree node ("node");
        node.setProperty (value, c.input, nullptr);
        // The same input is set on the two text properties to show they are skipped even when
        // their text looks numeric.
        node.setProperty (hvk::id::progname, c.input, nullptr);
        node.setProperty (hvk::id::presetdesc, c.input, nullptr);

        hvk::convertNumericStrings (node, nullptr);

        // Exact type-and-value equality, or for double cases any double with the same value, so
        // "1e3" matches 1000.0 however the var was built.
        EXPECT_TRUE (node[value].equalsWithSameType (c.expected) || (c.expectDouble && node[value].isDouble() && static_cast<double> (node[value]) == static_cast<double> (c.expected)))
            << c.input.toString() << " gave " << node[value].toString();
        // Checked separately so that an int 1000 could not pass where a double was required.
        EXPECT_EQ (node[value].isDouble(), c.expectDouble) << c.input.toString();
        EXPECT_TRUE (node[hvk::id::progname].equalsWithSameType (c.input)) << c.input.toString();
        EXPECT_TRUE (node[hvk::id::presetdesc].equalsWithSameType (c.input)) << c.input.toString();
    }
}

TEST (StateFormat, VersionTextsBecomeComparableNumbers)
{
    // Each dotted piece takes eight bits: "1.0.8" gives 1*65536 + 0*256 + 8 = 65544, and "0.9.0"
    // gives 9*256 = 2304.
    EXPECT_EQ (hvk::versionToInt ("1.0.8"), 65544);
    EXPECT_EQ (hvk::versionToInt ("0.9.0"), 2304);
    EXPECT_EQ (hvk::versionToInt ("2"), 2 * 65536);
    // Commas work as separators, blanks and empty pieces count as zero, and text with no digits
    // gives 0.
    EXPECT_EQ (hvk::versionToInt ("1,2,3"), 65536 + 2 * 256 + 3);
    EXPECT_EQ (hvk::versionToInt (" 1 . . 1 "), 65536 + 256);
    EXPECT_EQ (hvk::versionToInt (""), 0);
    EXPECT_EQ (hvk::versionToInt ("abc"), 0);

    // Pieces far too large saturate instead of wrapping round to an older version.
    const auto newest = hvk::versionToInt ("1.0.8");
    // Each text would overflow int if its pieces were shifted and added plainly; all must still
    // rank above "1.0.8".
    for (const auto* text : { "0.99999999", "99999999999", "1.0.99999999999999999999", "0.16777216.0", "2147483647.2147483647.2147483647" })
        EXPECT_GT (hvk::versionToInt (text), newest) << text;

    EXPECT_EQ (hvk::versionToInt ("0.99999999"), std::numeric_limits<int>::max());
    // A leading minus applies to the whole value: -1*65536; beyond int range it clamps to the
    // minimum.
    EXPECT_EQ (hvk::versionToInt ("-1.0.0"), -65536);
    EXPECT_EQ (hvk::versionToInt ("-99999999999"), std::numeric_limits<int>::min());
    // A leading plus is accepted and trailing letters in a piece are ignored, so "2x" reads as 2.
    EXPECT_EQ (hvk::versionToInt ("+1.2x.3"), 65536 + 2 * 256 + 3);
}

TEST (StateFormat, MergeAddsAndUpdatesButNeverRemoves)
{
    // Children match by type and occurrence: the source's first <a> meets the destination's first
    // <a>, while its second <a> has no counterpart.
    auto destination = parseXml ("<root keep=\"1\"><a x=\"1\"/><b/></root>");
    const auto source = parseXml ("<root><a x=\"2\" y=\"3\"/><a x=\"4\"><c z=\"5\"/></a></root>");

    hvk::mergeTreeByPath (destination, source, nullptr);

    // x is updated and y added on the first <a>; the unmatched <a> is appended after <b/>; keep
    // and <b/> survive.
    const auto expected = parseXml ("<root keep=\"1\"><a x=\"2\" y=\"3\"/><b/><a x=\"4\"><c z=\"5\"/></a></root>");
    EXPECT_TRUE (destination.isEquivalentTo (expected)) << destination.toXmlString();
}

TEST (StateFormat, MergeIntoAnotherRootTypeChangesNothing)
{
    auto destination = parseXml ("<root><a x=\"1\"/></root>");
    const auto before = destination.createCopy();

    // The roots' types differ, so no path in the source can match the destination.
    hvk::mergeTreeByPath (destination, parseXml ("<other><a x=\"2\"/></other>"), nullptr);

    EXPECT_TRUE (destination.isEquivalentTo (before));
}

TEST (StateFormat, MergeThroughTheUndoManagerCanBeUndone)
{
    juce::UndoManager undo;
    auto destination = parseXml ("<root><a x=\"1\"/></root>");
    const auto before = destination.createCopy();

    // Opening one transaction groups every change the merge makes, so a single undo() reverts all
    // of them.
    undo.beginNewTransaction();
    hvk::mergeTreeByPath (destination, parseXml ("<root><a x=\"2\"/><b/></root>"), &undo);
    undo.undo();

    EXPECT_TRUE (destination.isEquivalentTo (before));
}

TEST (StateFormat, PathsFollowTypeOccurrences)
{
    const auto tree = parseXml ("<root><a/><b/><a><c/><c n=\"2\"/></a></root>");
    // The second <c> inside the second <a>; the <b/> between the two <a> elements does not count
    // toward the index.
    const auto target = tree.getChild (2).getChild (1);

    const auto path = hvk::pathOfNode (target);
    // One entry per level from the root; each is the node's type and its index among siblings of
    // that type.
    ASSERT_EQ (path.size(), 3u);
    EXPECT_EQ (path[1].second, 1);
    EXPECT_EQ (path[2].second, 1);
    EXPECT_EQ (hvk::findNodeByPath (path, tree), target);

    // Only two <a> exist, so index 2 finds nothing; a wrong root type fails at the first step.
    EXPECT_FALSE (hvk::findNodeByPath ({ { "root", 0 }, { "a", 2 } }, tree).isValid());
    EXPECT_FALSE (hvk::findNodeByPath ({ { "other", 0 } }, tree).isValid());
}

TEST (StateFormat, NonStatePartsGoAtAnyDepth)
{
    auto state = parseXml ("<plugindata presetundotimestamp=\"5\">"
                           "<guievents><exportprogram filepath=\"/tmp/x\"/></guievents>"
                           "<params vd=\"x\"><guievents/><globalparams lastexportfolder=\"/\"/></params>"
                           "<globalparams/><valranges/><stringtables/>"
                           "<analyzer><vd/><deep><deeper><guievents/></deeper></deep></analyzer>"
                           "</plugindata>");

    hvk::removeNonStateParts (state);

    // Every listed node type goes at any depth, together with its subtree, and the
    // presetundotimestamp and vd properties go too; nodes left empty, like <deeper/>, remain.
    EXPECT_TRUE (state.isEquivalentTo (parseXml ("<plugindata><params/><analyzer><deep><deeper/></deep></analyzer></plugindata>")))
        << state.toXmlString();
}

TEST (StateFormat, NonFiniteNumbersAreRemoved)
{
    // "1e999" overflows to infinity; "inflated" only starts like "inf" and stays; progname is text
    // and keeps "inf".
    auto node = parseXml ("<params a=\"nan\" b=\"-inf\" c=\"1e999\" d=\"1.5\" e=\"Infinity\" f=\"inflated\" progname=\"inf\"/>");
    node.setProperty ("g", std::numeric_limits<double>::quiet_NaN(), nullptr);

    hvk::removeNonFiniteNumbers (node);

    EXPECT_TRUE (node.isEquivalentTo (parseXml ("<params d=\"1.5\" f=\"inflated\" progname=\"inf\"/>"))) << node.toXmlString();
}

TEST (StateFormat, RemovingChildrenOfTheRootTypeLeavesTheRoot)
{
    auto tree = parseXml ("<vd><vd/><x><vd/></x></vd>");
    hvk::removeChildrenOfType (tree, "vd");
    // The expected count equals the root's two original direct children.
    EXPECT_EQ (tree.getNumChildren(), 2); // a matching node without parent stays, untouched
}

TEST (StateFormat, BytesAreParsedAsXmlOnlyWithTheXmlDeclaration)
{
    const juce::ValueTree tree ("plugindata");
    juce::MemoryBlock binary;
    // The third argument selects XML when true; false writes the binary form that parseStateBytes
    // must also recognise.
    hvk::writeStateBytes (tree, binary, false);
    EXPECT_TRUE (hvk::parseStateBytes (binary.getData(), binary.getSize()).isEquivalentTo (tree));

    // The declaration alone holds no element, and no bytes at all give an invalid tree.
    EXPECT_FALSE (hvk::parseStateBytes ("<?xml", 5).isValid());
    EXPECT_FALSE (hvk::parseStateBytes (nullptr, 0).isValid());

    // 42 bytes of stale content, longer than the state written into it.
    juce::MemoryBlock reused ("old content that is longer than the state", 42);
    hvk::writeStateBytes (tree, reused, true);
    EXPECT_TRUE (reused.toString().startsWith ("<?xml"));
    // The written text must end with the element, with nothing of the old content left after it.
    EXPECT_TRUE (reused.toString().trimEnd().endsWith ("/>"));
}

TEST (StateFormat, BrokenOrHostileBytesAreRefusedWithoutReadingThem)
{
    // A node "x" claiming 2^31-1 properties, and one claiming as many children.
    const unsigned char hugeProperties[] = { 'x', 0, 4, 0xff, 0xff, 0xff, 0x7f };
    const unsigned char hugeChildren[] = { 'x', 0, 0, 4, 0xff, 0xff, 0xff, 0x7f };
    // A binary property claiming 2 GB of data.
    const unsigned char hugeValue[] = { 'x', 0, 1, 'p', 0, 4, 0xff, 0xff, 0xff, 0x7f, 8 };

    EXPECT_FALSE (hvk::parseStateBytes (hugeProperties, sizeof (hugeProperties)).isValid());
    EXPECT_FALSE (hvk::parseStateBytes (hugeChildren, sizeof (hugeChildren)).isValid());
    EXPECT_FALSE (hvk::parseStateBytes (hugeValue, sizeof (hugeValue)).isValid());

    // Nesting far deeper than any state would overflow the recursive parsers.
    juce::ValueTree deepest ("plugindata");
    // 200 nested levels, wrapped from the inside out so the original root ends up deepest.
    for (int i = 0; i < 200; ++i)
    {
        juce::ValueTree parent ("n");
        parent.appendChild (deepest, nullptr);
        deepest = parent;
    }

    juce::MemoryBlock binary, xml;
    hvk::writeStateBytes (deepest, binary, false);
    hvk::writeStateBytes (deepest, xml, true);
    EXPECT_FALSE (hvk::parseStateBytes (binary.getData(), binary.getSize()).isValid());
    EXPECT_FALSE (hvk::parseStateBytes (xml.getData(), xml.getSize()).isValid());

    // What the guards must see as JUCE's readers do: a "/>" inside an
    // attribute value closes nothing, and a document type could define
    // entities that expand into elements.
    juce::String hiddenByQuotes ("<?xml version=\"1.0\"?><plugindata a=\"");
    // 300 "/>" sit inside a quoted value, so only the 200 real <n> levels count toward the depth.
    hiddenByQuotes << juce::String::repeatedString ("/>", 300) << "\">"
                   << juce::String::repeatedString ("<n>", 200) << juce::String::repeatedString ("</n>", 200) << "</plugindata>";
    const juce::String withEntities ("<?xml version=\"1.0\"?><!DOCTYPE plugindata [<!ENTITY e \"<n/>\">]><plugindata>&e;</plugindata>");

    for (const auto& text : { hiddenByQuotes, withEntities })
        EXPECT_FALSE (hvk::parseStateBytes (text.toRawUTF8(), text.getNumBytesAsUTF8()).isValid()) << text.substring (0, 60);

    // A number claiming a longer length than its fixed size: JUCE reads the
    // four bytes of the int and takes what follows for structure, here a
    // child nested 200 deep.
    juce::MemoryOutputStream hidden;
    // A type byte, then the int and a count of children that a reader following the declared
    // length would take as structure.
    hidden.writeByte (1); // JUCE's marker for an int
    hidden.writeInt (7);
    hidden.writeCompressedInt (1);
    // Each level is a node named "n" with no properties and one child, except the innermost with
    // none.
    for (int level = 0; level < 200; ++level)
    {
        hidden.writeString ("n");
        hidden.writeCompressedInt (0);
        hidden.writeCompressedInt (level < 199 ? 1 : 0);
    }

    juce::MemoryOutputStream disguised;
    disguised.writeString ("plugindata");
    disguised.writeCompressedInt (1);
    disguised.writeString ("p");
    // The declared length covers the whole hidden block, not just the four bytes of the int.
    disguised.writeCompressedInt ((int) hidden.getDataSize());
    disguised << hidden.getMemoryBlock();
    disguised.writeCompressedInt (0); // the children a walk trusting the length would see
    EXPECT_FALSE (hvk::parseStateBytes (disguised.getData(), disguised.getDataSize()).isValid());

    // Comments, CDATA and quoted ">" or "/>" in an ordinary state change nothing.
    const juce::String ordinary ("<?xml version=\"1.0\"?><!-- <a><a> --><plugindata d=\"a/>b>c\"><params s='&lt;x/&gt;'/>"
                                 "<eq><![CDATA[<<<]]></eq></plugindata>");
    // The comment and CDATA hold angle brackets that must not be counted as elements.
    const auto parsed = hvk::parseStateBytes (ordinary.toRawUTF8(), ordinary.getNumBytesAsUTF8());
    ASSERT_TRUE (parsed.isValid());
    EXPECT_EQ (parsed["d"].toString(), "a/>b>c");
    // Entities in attribute values are decoded, so &lt;x/&gt; reads back as "<x/>".
    EXPECT_EQ (parsed.getChildWithName ("params")["s"].toString(), "<x/>");

    // A real state with every kind of value still reads back.
    juce::ValueTree state ("plugindata");
    juce::ValueTree params ("params");
    // setProperty returns the tree, so calls chain; together these cover int, double, string,
    // bool, int64, binary and nested arrays.
    params.setProperty ("i", 3, nullptr).setProperty ("d", 2.5, nullptr).setProperty ("s", "text", nullptr);
    params.setProperty ("b", true, nullptr).setProperty ("l", juce::int64 { 1 } << 40, nullptr);
    params.setProperty ("m", juce::var (juce::MemoryBlock ("abc", 3)), nullptr);
    params.setProperty ("a", juce::Array<juce::var> { 1, "two", juce::Array<juce::var> { 3.0 } }, nullptr);
    state.appendChild (params, nullptr);

    juce::MemoryBlock bytes;
    hvk::writeStateBytes (state, bytes, false);
    EXPECT_TRUE (hvk::parseStateBytes (bytes.getData(), bytes.getSize()).isEquivalentTo (state));
}

// The room that every restored state leaves counts each parameter's value at
// the longest text JUCE writes for a number, of any magnitude and either sign.
TEST (StateFormat, NoFiniteNumberIsWrittenLongerThanTheRoomForAParameter)
{
    // A fixed seed keeps the sampled numbers, and so the result, the same on every run.
    juce::Random random (7);
    int longest = 0;

    // From below the smallest normal double up to the largest decade, with 16 random mantissas and
    // signs per exponent.
    for (int exponent = -325; exponent <= 308; ++exponent)
    {
        for (int i = 0; i < 16; ++i)
        {
            const auto sign = random.nextBool() ? -1.0 : 1.0;
            const auto number = sign * (1.0 + 9.0 * random.nextDouble()) * std::pow (10.0, exponent);
            // At exponent 308 a mantissa above about 1.8 overflows to infinity and is skipped.
            if (! std::isfinite (number))
                continue;

            // Host values arrive as floats and are written as doubles.
            for (const auto value : { number, static_cast<double> (static_cast<float> (number)) })
                if (std::isfinite (value))
                    longest = std::max (longest, juce::var (value).toString().length());
        }
    }

    // Equality, not just a bound, so longestNumberText must also not be larger than needed.
    EXPECT_EQ (longest, hvk::longestNumberText);
}
