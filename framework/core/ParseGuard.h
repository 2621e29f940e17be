#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

/** Checks that bytes from outside (a session's state, a preset, the settings
    file, a colour scheme) may go to JUCE's readers.

    JUCE's XML and binary tree readers trust their input: on some short inputs
    they loop forever, read past the end of their buffer or recurse until the
    stack runs out, and text that is not UTF-8 makes later string work run
    past its end. These checks walk the bytes first, without allocating, and
    refuse everything outside the small, well-formed subset that this
    program's own writers produce and that those readers handle safely. */
namespace hvk
{
    /** How deep elements (XML) or nodes (binary trees) may nest; a state nests
        three levels, and JUCE's readers recurse once per level. */
    inline constexpr int maxSafeNestingDepth = 64;

    /** Whether the bytes are well-formed UTF-8: no stray continuation byte, no
        cut-off sequence, no overlong form, no surrogate, nothing above U+10FFFF. */
    bool isValidUtf8 (const char* bytes, size_t numBytes) noexcept;

    /** Whether the text can be an XML element or attribute name that JUCE
        writes and reads back unchanged: an ASCII letter, '_' or ':', then
        letters, digits and "_:.-". Node types and property names must be one. */
    bool isValidXmlName (const char* bytes, size_t numBytes) noexcept;
    bool isValidXmlName (const juce::String& name);

    /** Whether XML text may go to JUCE's parser. The bytes count up to the
        first null byte, as they do for a juce::String made from them. They
        must be UTF-8 (an optional byte-order mark first), hold an optional
        declaration and then exactly one element of well-formed XML: no
        processing instruction after the declaration, no document type,
        character and entity references terminated and naming a character
        (the five named ones, or a code point from U+0001 to U+10FFFF that is
        no surrogate), elements nested no deeper than maxSafeNestingDepth, and
        the root's start tag ending within the first 8 KB, the part that
        JUCE's file reader looks at on its own. Nothing after the root
        element is looked at but its encoding. */
    bool isXmlSafeToParse (const char* bytes, size_t numBytes) noexcept;

    /** The same check on a string's UTF-8 text. */
    bool isXmlSafeToParse (const juce::String& text);

    /** Whether bytes in JUCE's binary tree form may go to its reader: every
        count fits the bytes that remain, nodes and array values nest no
        deeper than maxSafeNestingDepth, every node type and property name is
        a valid XML name (so the tree can be written as XML and read back),
        and every text value is UTF-8. */
    bool isBinaryTreeSafeToRead (const void* bytes, size_t numBytes);
} // namespace hvk
