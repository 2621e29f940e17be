/*
 * Tests the parse guard's three checks: a UTF-8 validator over byte ranges, an XML name test over
 * raw bytes and over juce::String, and a check of a whole JUCE binary ValueTree buffer that
 * applies both to the node type, property names and text values. Each test is a table of inputs
 * with the expected verdict and a label that is streamed into the failure message. The binary
 * trees are built by hand with MemoryOutputStream, so malformed bytes reach the checker directly.
 */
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
        // size counts the literal's terminating null, so dropping one byte keeps everything
        // written, embedded nulls included: bytes ("ok\0\xff") yields four bytes, where a const
        // char* constructor would stop after two.
        return std::string (text, size - 1);
    }

    /** A binary tree whose root carries one property. */
    std::string binaryTree (const std::string& type, const std::string& property, const juce::var& value)
    {
        // Writes one node: the null-terminated type, a compressed property count of 1, the
        // null-terminated property name, the value in var's stream form, then a child count of 0.
        // The names go in as raw bytes, so blanks, control bytes and markup reach the checker
        // unchanged.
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
        // Eleven bytes include the type's terminating null, and two bytes for "x" include its
        // null; writeRawText supplies the value so that arbitrary bytes can stand as the text.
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

    // The valid cases cover one- to four-byte sequences and the top of the code range. The invalid
    // ones cover lead bytes that are too high, stray continuations, overlong forms, a surrogate,
    // and sequences cut at the end or before the next byte.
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

    // Accepted names start with a letter or underscore and go on with letters, digits, colon, dot,
    // hyphen or underscore. Empty names are refused, as are names with a leading digit, hyphen or
    // dot, blanks, control bytes, markup, equals signs, quotes or multi-byte characters.
    const Case cases[] = {
        { "plugindata", true },
        { "gain1k", true },
        { "_x", true },
        { "a:b.c-d_e", true },
        { "A", true },
        { "", false },
        { "a b", false },
        { "1abc", false },
        { "-a", false },
        { ".a", false },
        { "a\x01", false },
        { "a><?b?>c</a", false },
        { "a=b", false },
        { "\xc3\xa9t\xc3\xa9", false },
        { "a\"", false },
    };

    for (const auto& c : cases)
    {
        // Both overloads must give the same verdict for every name, so binary data checked as
        // bytes and names held as Strings follow one rule.
        EXPECT_EQ (hvk::isValidXmlName (c.name.data(), c.name.size()), c.valid) << c.name;
        EXPECT_EQ (hvk::isValidXmlName (juce::String::fromUTF8 (c.name.data(), (int) c.name.size())), c.valid) << c.name;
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

    // A text is judged only up to its first null byte, so the byte after it does not make the tree
    // unsafe. Property names and the node type follow the isValidXmlName rules. A property named
    // with the base64: prefix is refused whatever its value, and a type without its terminator is
    // refused.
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
        { binaryTree ("plugindata", "base64:x", "-1.A"), false, "name that XML reads as binary data" },
        { binaryTree ("plugindata", "base64:x", "text"), false, "name that XML reads as binary, with text" },
        { binaryTree ("plugindata", "x", juce::Array<juce::var> { 1, "two" }), true, "array of values" },
        { std::string ("plugindata", 10), false, "type without terminator" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (hvk::isBinaryTreeSafeToRead (c.bytes.data(), c.bytes.size()), c.safe) << c.what;

    // A text inside an array is checked too.
    juce::MemoryOutputStream element;
    // Built byte by byte so that an array element can hold a raw text byte that fails the UTF-8
    // check: the element is its size, the marker, one byte and a null; it is wrapped in an array
    // of one, and then stored as property x with its byte size in front.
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
    // Refused, so the checker descends into array elements and does not only check top-level
    // texts.
    EXPECT_FALSE (hvk::isBinaryTreeSafeToRead (array.getData(), array.getDataSize()));
}
