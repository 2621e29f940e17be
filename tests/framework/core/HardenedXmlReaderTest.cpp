/*
 * Tests hvk::HardenedXmlReader::parse against a table of accepted and refused inputs. It checks
 * that the tree parse builds from this program's own state bytes matches what juce::parseXML
 * builds. It also checks hvk::isBinaryPropertyText on binary properties, both as JUCE writes them
 * and as hand-made values. parse takes either a pointer with a byte count, or a juce::String with
 * an optional error string, and a null result means the input was refused. The helpers at the top
 * build inputs: bytes keeps embedded nulls, reads reduces a parse to yes or no, and nested builds
 * deep element chains.
 */
#include "core/HardenedXmlReader.h"
#include "core/ParseGuard.h"
#include "core/StateFormat.h"

#include <juce_data_structures/juce_data_structures.h>

#include <gtest/gtest.h>

#include <string>

namespace
{
    /** Bytes written as a C++ literal, embedded nulls included. */
    template <size_t size>
    std::string bytes (const char (&text)[size])
    {
        // size counts the literal's terminating null, so size - 1 keeps every byte written,
        // including embedded nulls that a const char* constructor would stop at.
        return std::string (text, size - 1);
    }

    bool reads (const std::string& text)
    {
        // The explicit length lets bytes after an embedded null still reach the reader, so it must
        // decide for itself where the text ends.
        return hvk::HardenedXmlReader::parse (text.data(), text.size()) != nullptr;
    }

    // Builds depth opening tags, then depth closing ones, after a 21-character declaration; for
    // example nested (2) gives the declaration followed by <n><n></n></n>.
    std::string nested (int depth)
    {
        std::string text = "<?xml version=\"1.0\"?>";
        for (int i = 0; i < depth; ++i)
            text += "<n>";
        for (int i = 0; i < depth; ++i)
            text += "</n>";
        return text;
    }
} // namespace

// Each case pairs an input with whether parse must return a tree; the description is printed on a
// mismatch so the failing row can be found.
TEST (HardenedXmlReader, ReadsWellFormedXmlAndRefusesEverythingElse)
{
    struct Case
    {
        std::string text;
        bool read;
        const char* what;
    };

    // Prefix for the state and settings cases, with CRLF blank lines between the declaration and
    // the root.
    const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n";

    // nested (64) passes and nested (65) fails, so the depth limit sits at 64 levels. The
    // quote-for-'=' case strips nested's 21-character declaration so that 100 levels of tags sit
    // where a value would be.
    const Case cases[] = {
        // What this program and JUCE's writers produce.
        { declaration + "<plugindata magic=\"Quorlin\">\r\n  <params gain=\"-6.0\" presetdesc=\"a &amp; b &lt;&gt;&quot;&apos; &#x9; &#10;\"/>\r\n</plugindata>\r\n", true, "a state" },
        { declaration + "<PROPERTIES>\n  <VALUE name=\"guiscale\" val=\"125.0\"/>\n</PROPERTIES>\n", true, "a settings file" },
        { "<a/>", true, "no declaration" },
        { "\xef\xbb\xbf<?xml version=\"1.0\"?><a/>", true, "byte-order mark" },
        { "<!-- <?pi?> <!DOCTYPE --><a><!-- <b> --><![CDATA[<<& ]]>text &amp; &lt;</a>", true, "comments and CDATA hide what they hold" },
        { "<a x='1' y = \"2\" z=\"a/>b>c\"></a>", true, "quote styles and markup in values" },
        { "<a>\xc3\xa9\xf0\x9f\x8e\xb5</a>", true, "multi-byte text" },
        { bytes ("<a/>\0\xff"), true, "the text ends at a null byte" },
        { nested (64), true, "deepest nesting allowed" },
        { "<a><?b?>c</a>", true, "an instruction between text is skipped" },
        { "<?xml-stylesheet href=\"x\"?><a/>", true, "instruction named like a declaration" },
        { "<a>&#x000000041;</a>", true, "hexadecimal reference with leading zeros" },
        { "<a>&#0000000000065;</a>", true, "decimal reference with leading zeros" },
        { "<a>" + std::string (8200, ' ') + "</a>", true, "long content" },
        { "<a x=\"" + std::string (8200, ' ') + "\"/>", true, "root start tag past the first 8 KB" },
        { "<a><!--></a>--></a>", true, "a comment opened by \"<!-->\" ends at the next \"-->\"" },

        // The faults' inputs and their neighbours.
        { "<?xml?><a/>", false, "declaration without a version" },
        { "<?xml?><a><?b?>c</a>", false, "instruction between text" },
        { "<?xml?><PROPERTIES><?b?>c</PROPERTIES>", false, "instruction in a settings file" },
        { "<?xml?><a><?b?></a>", false, "instruction alone" },
        { "<?xml?><?b?><a/>", false, "instruction before the root" },
        { "<?xml?><?xml?><a/>", false, "second declaration" },
        { "<?xml?><a><!--></a>--><?b?>c</a>", false, "comment opened by \"<!-->\" hiding the root's end" },
        { "<?xml?><a><!--></a>-->&#x1", false, "comment opened by \"<!-->\" hiding a cut reference" },
        { "<?xml?><!--><plugindata/>--><!DOCTYPE c [<!ENTITY e \"&be;\">]><plugindata magic=\"Quorlin\" version=\"0.9.0\">&e;</plugindata>", false, "document type hidden behind a comment" },
        { "<?xml version=\"1.0\"?><!---><a/>--><!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>", false, "document type hidden behind \"<!--->\"" },
        { nested (200000), false, "200,000 nested elements" },
        { "<a/>trailing <?pi?> &broken", false, "anything after the root" },
        { "<?xml?><a>&#x1", false, "cut hexadecimal reference" },
        { "<?xml?><a>&#1", false, "cut decimal reference" },
        { "<?xml?><a>&#x", false, "reference without digits" },
        { "<?xml?><a>&amp", false, "cut named reference" },
        { "<a>&#x41</a>", false, "reference without semicolon" },
        { "<a>&#;</a>", false, "empty reference" },
        { "<a>&#0;</a>", false, "null character" },
        { "<a>&#1;</a>", false, "control character XML 1.0 cannot hold" },
        { "<a>&#xD800;</a>", false, "surrogate reference" },
        { "<a>&#x110000;</a>", false, "reference above U+10FFFF" },
        { "<a>&AMP;</a>", false, "named references keep their case" },
        { "<a>&e;</a>", false, "undeclared entity" },
        { "<?xml?><a x=\"&#x1", false, "cut reference in a value" },
        { "<a x=\"&#x1\"/>", false, "unterminated reference in a value" },
        { "<?xml\xf5?>", false, "invalid UTF-8 in the declaration" },
        { "<a x=\"\xc0\xaf\"/>", false, "overlong form in a value" },
        { "<a>\xed\xa0\x80</a>", false, "surrogate in text" },
        { "<!DOCTYPE a [<!ENTITY e \"<n/>\">]><a>&e;</a>", false, "document type" },
        { "<!DOCTYPE a><a/>", false, "document type without declarations" },
        { "<a><!ELEMENT a></a>", false, "declaration inside an element" },
        { nested (65), false, "one level too deep" },
        { "<a b\"" + nested (100).substr (21) + "\">", false, "a quote where '=' belongs" },
        { "<a b=c/>", false, "unquoted value" },
        { "<a b=\"1\"c=\"2\"\x0b/>", false, "whitespace JUCE alone would skip" },
        { "<a <!-- c --> b=\"1\"/>", false, "comment inside a tag" },
        { "<1a/>", false, "name starting with a digit" },
        { "<\xc3\xa9/>", false, "element name beyond ascii" },
        { "<a \xc3\xa9=\"1\"/>", false, "attribute name beyond ascii" },
        { "<a x=\"1\" x=\"2\"/>", false, "attribute given twice" },
        { "<a></a b>", false, "end tag with more than its name" },
        { "<a></b>", false, "end tag of another element" },
        { "</a>", false, "end tag before any element" },
        { "<a>", false, "unclosed root" },
        { "<a><!-- never closed </a>", false, "unclosed comment" },
        { "<a><![CDATA[ never closed </a>", false, "unclosed CDATA" },
        { "<?xml never closed <a/>", false, "unclosed declaration" },
        { "text<a/>", false, "text before the root" },
        { "<a/><b/>", false, "two roots" },
        { "", false, "nothing" },
        { bytes ("\0<a/>"), false, "null byte first" },
    };

    // EXPECT_EQ rather than ASSERT, so every row is checked even after one fails.
    for (const auto& c : cases)
        EXPECT_EQ (reads (c.text), c.read) << c.what;

    // A null pointer with zero length must be refused rather than read.
    EXPECT_EQ (hvk::HardenedXmlReader::parse (nullptr, 0), nullptr);
}

// Writes a state through hvk::writeStateBytes. The hardened reader, juce::parseXML and
// hvk::parseStateBytes must then all recover the same tree.
TEST (HardenedXmlReader, BuildsTheTreeJuceBuildsFromThisProgramsOwnFiles)
{
    juce::ValueTree state ("plugindata");
    state.setProperty ("magic", "Quorlin", nullptr);
    // The description mixes characters the writer must escape, a multi-byte sequence and CR, LF
    // and tab, so escaping and line endings inside attribute values are exercised.
    state.setProperty ("presetdesc", "a & b <\"x\"> \xc3\xa9\r\n\ttab", nullptr);
    juce::ValueTree params ("params");
    params.setProperty ("gain", -6.5, nullptr);
    // A MemoryBlock property is written as a binary attribute, which the reader and the state
    // check must both accept.
    params.setProperty ("blob", juce::MemoryBlock ("\x01\x02\x03", 3), nullptr);
    state.appendChild (params, nullptr);
    state.appendChild (juce::ValueTree ("empty"), nullptr);

    juce::MemoryBlock written;
    hvk::writeStateBytes (state, written, true);
    const auto text = written.toString();

    const auto read = hvk::HardenedXmlReader::parse (static_cast<const char*> (written.getData()), written.getSize());
    ASSERT_NE (read, nullptr);
    // With false, attribute order must match too, so the reader keeps attributes in document order
    // as juce::parseXML does.
    EXPECT_TRUE (read->isEquivalentTo (juce::parseXML (text).get(), false)) << text;
    EXPECT_TRUE (hvk::parseStateBytes (written.getData(), written.getSize()).isEquivalentTo (state));

    // The root ends up with two children: b, and one text element holding the decoded text and the
    // CDATA content together. The spaces before b are dropped.
    const auto withText = hvk::HardenedXmlReader::parse (juce::String ("<a>  <b/> x &lt; y <![CDATA[z]]>  </a>"));
    ASSERT_NE (withText, nullptr);
    EXPECT_EQ (withText->getNumChildElements(), 2);
    EXPECT_EQ (withText->getAllSubText(), " x < y z  ");

    juce::String error;
    // The error overload fills in a short reason; a document type is reported by that name.
    EXPECT_EQ (hvk::HardenedXmlReader::parse (juce::String ("<!DOCTYPE a><a/>"), &error), nullptr);
    EXPECT_EQ (error, "a document type");
}

// For every size from 0 to 7 bytes, JUCE's own toXmlString output must parse and pass
// isBinaryPropertyText. The check therefore admits everything the writer emits, including an empty
// block.
TEST (HardenedXmlReader, BinaryPropertiesAsJuceWritesThemPass)
{
    for (size_t size = 0; size < 8; ++size)
    {
        juce::MemoryBlock data (size);
        // Each byte is derived from its index, so the data differs between sizes.
        for (size_t i = 0; i < size; ++i)
            data[i] = static_cast<char> (0xa5 ^ (i * 37));

        juce::ValueTree tree ("plugindata");
        tree.setProperty ("blob", data, nullptr);

        const auto xml = tree.toXmlString();
        const auto read = hvk::HardenedXmlReader::parse (xml);
        ASSERT_NE (read, nullptr) << xml;
        // The tree has a single property, so attribute 0 is the binary one.
        EXPECT_TRUE (hvk::isBinaryPropertyText (read->getAttributeName (0), read->getAttributeValue (0))) << xml;
    }
}

// Names without the base64: prefix pass untouched. A binary property needs a name starting with a
// letter, a non-negative byte count before a dot, and data in the alphabet that can hold that many
// bytes.
TEST (HardenedXmlReader, BinaryPropertyTextMustBeDataItsCountFits)
{
    struct Case
    {
        const char* name;
        const char* value;
        bool safe;
        const char* what;
    };

    // The wrapping count is larger than any 64-bit value, so a count read with wraparound could
    // come out small; it must be refused like any count the data cannot hold.
    const Case cases[] = {
        { "b", "anything at all", true, "not a binary property" },
        { "base64:b", "3.VdFM", true, "binary property as JUCE writes it" },
        { "base64:b", "0.", true, "empty binary property" },
        { "base64:b", "no dot, so text", false, "binary name with a text value" },
        { "base64:", "3.VdFM", false, "binary property without a name" },
        { "base64:1", "3.VdFM", false, "binary property named by a digit" },
        { "base64:b", "144444444444444444444.0.8", false, "byte count that wraps" },
        { "base64:b", "-1.VdFM", false, "negative byte count" },
        { "base64:x", "-1.A", false, "negative byte count, one digit of data" },
        { "base64:b", "2000000000.VdFM", false, "byte count beyond the data" },
        { "base64:b", "4.VdFM", false, "one byte more than the data holds" },
        { "base64:b", ".VdFM", false, "no byte count" },
        { "base64:b", "3.Vd&MP", false, "character outside the alphabet" },
        { "base64:b", "3.Vd FMP", false, "blank inside the data" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (hvk::isBinaryPropertyText (c.name, c.value), c.safe) << c.what;

    // Through the state reader: such a property refuses the whole state.
    const std::string state = "<?xml version=\"1.0\"?><plugindata><params base64:x=\"-1.A\"/></plugindata>";
    // An invalid ValueTree is how parseStateBytes reports that it refused the state.
    EXPECT_FALSE (hvk::parseStateBytes (state.data(), state.size()).isValid());
}
