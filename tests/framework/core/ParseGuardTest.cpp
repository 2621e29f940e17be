#include "core/ParseGuard.h"

#include "framework/core/BinaryTreeBytes.h"

#include <juce_data_structures/juce_data_structures.h>

#include <gtest/gtest.h>

#include <string>

namespace
{
    /** Bytes written as a C++ literal, embedded nulls included. */
    template <size_t size>
    std::string bytes (const char (&text)[size])
    {
        return std::string (text, size - 1);
    }

    bool isXmlSafe (const std::string& text)
    {
        return hvk::isXmlSafeToParse (text.data(), text.size());
    }

    std::string nested (int depth)
    {
        std::string text = "<?xml version=\"1.0\"?>";
        for (int i = 0; i < depth; ++i)
            text += "<n>";
        for (int i = 0; i < depth; ++i)
            text += "</n>";
        return text;
    }

    /** A binary tree whose root carries one property. */
    std::string binaryTree (const std::string& type, const std::string& property, const juce::var& value)
    {
        juce::MemoryOutputStream out;
        out.write (type.data(), type.size());
        out.writeByte (0);
        out.writeCompressedInt (1);
        out.write (property.data(), property.size());
        out.writeByte (0);
        value.writeToStream (out);
        out.writeCompressedInt (0);
        return binarytree::bytesOf (out);
    }

    /** A binary tree whose root carries one text property given as raw bytes. */
    std::string binaryTreeWithRawText (const std::string& text)
    {
        juce::MemoryOutputStream out;
        out.write ("plugindata", 11);
        out.writeCompressedInt (1);
        out.write ("x", 2);
        binarytree::writeRawText (out, text);
        out.writeCompressedInt (0);
        return binarytree::bytesOf (out);
    }
} // namespace

TEST (ParseGuard, Utf8IsCheckedForEveryKindOfBrokenSequence)
{
    struct Case
    {
        std::string text;
        bool valid;
        const char* what;
    };

    const Case cases[] = {
        { "", true, "empty" },
        { "plain ascii", true, "ascii" },
        { "\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb5", true, "two, three and four bytes" },
        { "\xef\xbf\xbd\xf4\x8f\xbf\xbf", true, "U+FFFD and U+10FFFF" },
        { "\xf5", false, "lead byte above U+10FFFF" },
        { "\xf4\x90\x80\x80", false, "U+110000" },
        { "\x80", false, "stray continuation byte" },
        { "\xc0\xaf", false, "overlong slash" },
        { "\xc1\xbf", false, "overlong two bytes" },
        { "\xe0\x80\xaf", false, "overlong three bytes" },
        { "\xf0\x80\x80\xaf", false, "overlong four bytes" },
        { "\xed\xa0\x80", false, "surrogate" },
        { "\xe2\x82", false, "cut at the end" },
        { "\xe2\x82x", false, "cut before ascii" },
        { "\xf0\x9f\x8e", false, "four bytes cut" },
        { "\xff", false, "never a UTF-8 byte" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (hvk::isValidUtf8 (c.text.data(), c.text.size()), c.valid) << c.what;
}

TEST (ParseGuard, NamesAreThoseJuceWritesAndReadsBackUnchanged)
{
    struct Case
    {
        std::string name;
        bool valid;
    };

    const Case cases[] = {
        { "plugindata", true }, { "gain1k", true }, { "_x", true }, { "a:b.c-d_e", true }, { "A", true },
        { "", false }, { "a b", false }, { "1abc", false }, { "-a", false }, { ".a", false },
        { "a\x01", false }, { "a><?b?>c</a", false }, { "a=b", false }, { "\xc3\xa9t\xc3\xa9", false }, { "a\"", false },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (hvk::isValidXmlName (c.name.data(), c.name.size()), c.valid) << c.name;
        EXPECT_EQ (hvk::isValidXmlName (juce::String::fromUTF8 (c.name.data(), (int) c.name.size())), c.valid) << c.name;
    }
}

TEST (ParseGuard, XmlTextMustBeTheSafeSubsetOfWellFormedXml)
{
    struct Case
    {
        std::string text;
        bool safe;
        const char* what;
    };

    const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n";

    const Case cases[] = {
        // What this program and JUCE's writers produce.
        { declaration + "<plugindata magic=\"Quorlin\">\r\n  <params gain=\"-6.0\" presetdesc=\"a &amp; b &lt;&gt;&quot;&apos; &#x1; &#10;\"/>\r\n</plugindata>\r\n", true, "a state" },
        { declaration + "<PROPERTIES>\n  <VALUE name=\"guiscale\" val=\"125.0\"/>\n</PROPERTIES>\n", true, "a settings file" },
        { "<?xml?><a/>", true, "short declaration" },
        { "<a/>", true, "no declaration" },
        { "\xef\xbb\xbf<?xml version=\"1.0\"?><a/>", true, "byte-order mark" },
        { "<!-- <?pi?> <!DOCTYPE --><a><!-- <b> --><![CDATA[<<& ]]>text &AMP; &Lt;</a>", true, "comments and CDATA hide what they hold" },
        { "<a x='1' y = \"2\" z=\"a/>b>c\"></a>", true, "quote styles and markup in values" },
        { "<a>\xc3\xa9\xf0\x9f\x8e\xb5</a>", true, "multi-byte text" },
        { "<a/>trailing <?pi?> &broken", true, "nothing after the root is parsed" },
        { bytes ("<a/>\0\xff"), true, "the text ends at a null byte" },
        { nested (64), true, "deepest nesting allowed" },

        // The faults' inputs and their neighbours.
        { "<?xml?><a><?b?>c</a>", false, "instruction between text" },
        { "<?xml?><PROPERTIES><?b?>c</PROPERTIES>", false, "instruction in a settings file" },
        { "<?xml?><a><?b?></a>", false, "instruction alone" },
        { "<?xml?><?b?><a/>", false, "instruction before the root" },
        { "<?xml?><?xml?><a/>", false, "second declaration" },
        { "<?xml-stylesheet href=\"x\"?><a/>", false, "instruction named like a declaration" },
        { "<?xml?><a>&#x1", false, "cut hexadecimal reference" },
        { "<?xml?><a>&#1", false, "cut decimal reference" },
        { "<?xml?><a>&#x", false, "reference without digits" },
        { "<?xml?><a>&amp", false, "cut named reference" },
        { "<?xml?><a>&#x41</a>", false, "reference without semicolon" },
        { "<?xml?><a>&#;</a>", false, "empty reference" },
        { "<?xml?><a>&#0;</a>", false, "null character" },
        { "<?xml?><a>&#xD800;</a>", false, "surrogate reference" },
        { "<?xml?><a>&#x110000;</a>", false, "reference above U+10FFFF" },
        { "<?xml?><a>&#x000000041;</a>", false, "more hexadecimal digits than JUCE reads" },
        { "<?xml?><a>&#0000000000065;</a>", false, "more decimal digits than JUCE reads" },
        { "<?xml?><a>&e;</a>", false, "undeclared entity" },
        { "<?xml?><a x=\"&#x1", false, "cut reference in a value" },
        { "<?xml?><a x=\"&#x1\"/>", false, "unterminated reference in a value" },
        { "<?xml\xf5?>", false, "invalid UTF-8 in the declaration" },
        { "<?xml?><a x=\"\xc0\xaf\"/>", false, "overlong form in a value" },
        { "<?xml?><a>\xed\xa0\x80</a>", false, "surrogate in text" },
        { "<?xml?><!DOCTYPE a [<!ENTITY e \"<n/>\">]><a>&e;</a>", false, "document type" },
        { "<?xml?><a><!ELEMENT a></a>", false, "declaration inside an element" },
        { nested (65), false, "one level too deep" },
        { "<a b\"" + nested (100).substr (21) + "\">", false, "a quote where JUCE expects '=' hides no nesting" },
        { "<a base64:b=\"3.VdFM\"/>", true, "binary property as JUCE writes it" },
        { "<a base64:b=\"0.\"/>", true, "empty binary property" },
        { "<a base64:b=\"no dot, so text\"/>", true, "binary-looking name with a text value" },
        { "<a base64:=\"3.VdFM\"/>", false, "binary property without a name" },
        { "<a base64:1=\"3.VdFM\"/>", false, "binary property named by a digit" },
        { "<a base64:b=\"144444444444444444444.0.8\"/>", false, "byte count that wraps" },
        { "<a base64:b=\"-1.VdFM\"/>", false, "negative byte count" },
        { "<a base64:b=\"2000000000.VdFM\"/>", false, "byte count beyond the data" },
        { "<a base64:b=\"4.VdFM\"/>", false, "one byte more than the data holds" },
        { "<a base64:b=\".VdFM\"/>", false, "no byte count" },
        { "<a base64:b=\"3.Vd&amp;MP\"/>", false, "reference inside the data" },
        { "<a base64:b=\"3.Vd FMP\"/>", false, "character outside the alphabet" },
        { "<a b=c/>", false, "unquoted value" },
        { "<a b=\"1\"c=\"2\"\x0b/>", false, "whitespace JUCE alone would skip" },
        { "<a <!-- c --> b=\"1\"/>", false, "comment inside a tag" },
        { "<1a/>", false, "name starting with a digit" },
        { "<\xc3\xa9/>", false, "name beyond ascii" },
        { "<a></a b>", false, "end tag with more than its name" },
        { "</a>", false, "end tag before any element" },
        { "<a>", false, "unclosed root" },
        { "<a><!-- never closed </a>", false, "unclosed comment" },
        { "<a><![CDATA[ never closed </a>", false, "unclosed CDATA" },
        { "<?xml never closed <a/>", false, "unclosed declaration" },
        { "text<a/>", false, "text before the root" },
        { "", false, "nothing" },
        { bytes ("\0<a/>"), false, "null byte first" },
        { "<a>" + std::string (8200, ' ') + "</a>", true, "long content" },
        { "<a x=\"" + std::string (8200, ' ') + "\"/>", false, "root start tag past the first 8 KB" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (isXmlSafe (c.text), c.safe) << c.what;

    EXPECT_FALSE (hvk::isXmlSafeToParse (nullptr, 0));
}

TEST (ParseGuard, BinaryPropertiesAsJuceWritesThemPass)
{
    for (size_t size = 0; size < 8; ++size)
    {
        juce::MemoryBlock data (size);
        for (size_t i = 0; i < size; ++i)
            data[i] = static_cast<char> (0xa5 ^ (i * 37));

        juce::ValueTree tree ("plugindata");
        tree.setProperty ("blob", data, nullptr);

        const auto xml = tree.toXmlString().toStdString();
        EXPECT_TRUE (isXmlSafe (xml)) << xml;
    }
}

TEST (ParseGuard, BinaryTreesNeedXmlNamesAndUtf8Texts)
{
    struct Case
    {
        std::string bytes;
        bool safe;
        const char* what;
    };

    const Case cases[] = {
        { binaryTree ("plugindata", "magic", "Quorlin"), true, "a text" },
        { binaryTree ("plugindata", "gain", 2.5), true, "a number" },
        { binaryTreeWithRawText ("\xc3\xa9t\xc3\xa9"), true, "multi-byte text" },
        { binaryTreeWithRawText (bytes ("ok\0\xff")), true, "text ends at its null byte" },
        { binaryTreeWithRawText ("\xf5"), false, "invalid UTF-8 text" },
        { binaryTreeWithRawText ("ab\xe2\x82"), false, "cut sequence" },
        { binaryTree ("plugindata", "a b", 1), false, "name with a blank" },
        { binaryTree ("plugindata", "a\x01", 1), false, "name with a control character" },
        { binaryTree ("plugindata", "a><?b?>c</a", 1), false, "name holding markup" },
        { binaryTree ("plugin data", "x", 1), false, "node type with a blank" },
        { binaryTree ("1st", "x", 1), false, "node type starting with a digit" },
        { binaryTree ("plugindata", "x", juce::Array<juce::var> { 1, "two" }), true, "array of values" },
        { std::string ("plugindata", 10), false, "type without terminator" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (hvk::isBinaryTreeSafeToRead (c.bytes.data(), c.bytes.size()), c.safe) << c.what;

    // A text inside an array is checked too.
    juce::MemoryOutputStream element;
    element.writeCompressedInt (3);
    element.writeByte (5); // text marker
    element.writeByte ((char) 0xf5);
    element.writeByte (0);

    juce::MemoryOutputStream value;
    value.writeByte (7); // array marker
    value.writeCompressedInt (1);
    value << element.getMemoryBlock();

    juce::MemoryOutputStream array;
    array.write ("plugindata", 11);
    array.writeCompressedInt (1);
    array.write ("x", 2);
    array.writeCompressedInt ((int) value.getDataSize());
    array << value.getMemoryBlock();
    array.writeCompressedInt (0);
    EXPECT_FALSE (hvk::isBinaryTreeSafeToRead (array.getData(), array.getDataSize()));
}
