#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

/** Checks on bytes and names from outside (a session's state, a preset, the
    settings file, a colour scheme, file names) before JUCE makes strings or
    trees of them.

    JUCE's binary tree reader trusts its input: on some short inputs it reads
    past the end of its buffer or recurses until the stack runs out, and text
    that is not UTF-8 makes later string work run past its end. These checks
    walk the bytes first, without allocating, and refuse everything outside
    the well-formed subset that this program's own writers produce. XML is
    read by HardenedXmlReader, never by JUCE. */
namespace hvk
{
    /** How deep elements (XML) or nodes (binary trees) may nest; a state nests
        three levels, and JUCE's readers recurse once per level. */
    inline constexpr int maxSafeNestingDepth = 64;

    /** How many children (text included) one element or node may have, how
        many attributes or properties, and how many elements and attributes a
        whole document may hold. This program's own files hold a few dozen of
        each. JUCE's trees find and append attributes and children by walking
        lists, so work on one element grows with the square of these counts:
        the limits keep every load short, and inputs beyond them are refused
        while they are read. */
    inline constexpr int maxChildrenPerElement = 1024;
    inline constexpr int maxAttributesPerElement = 256;
    inline constexpr int maxItemsPerDocument = 16384;

    /** The most bytes a document (a state or preset in either form, the
        settings file, a colour scheme) may hold: its readers refuse more, and
        no writer of this program hands out more. */
    inline constexpr size_t largestDocumentBytes = 16 * 1024 * 1024;

    /** A state's room below largestDocumentBytes, so that what a restore
        accepts is saved readably whatever the user or the host does next: a
        restored state is accepted only while it is still written within the
        limit with every host parameter's value in longestNumberText characters
        and the preset name and description at their limits, in the
        characters that each form writes longest (readsBackWhenWritten).
        JUCE writes a finite number in at most 23 characters: a sign, 17
        significant digits and the point, or a mantissa and a three-digit
        exponent. The limits on the two texts are in characters; the
        processor cuts longer texts, and the editor's fields take no more. */
    inline constexpr int longestNumberText = 23;
    inline constexpr int longestPresetNameLength = 1024;
    inline constexpr int longestDescriptionLength = 16384;

    /** The per-user settings file (SettingsFile) is read and written within
        the same two limits: a file holding more is refused when read, and a
        save that would write more fails and leaves the file as it is. So a
        file the plug-in wrote is always read again. Each limit leaves room,
        beyond the most a file held before (half of an element's children,
        2 MiB), for what an instance adds to a file it read before writing it
        back (its defaults), so such a file is written back and read again. */
    inline constexpr int settingsKeysAnInstanceAdds = 64;
    inline constexpr size_t settingsBytesAnInstanceAdds = 64 * 1024;
    inline constexpr int largestSettingsKeys = maxChildrenPerElement / 2 + settingsKeysAnInstanceAdds;
    inline constexpr size_t largestSettingsBytes = 2 * 1024 * 1024 + settingsBytesAnInstanceAdds;
    static_assert (largestSettingsKeys <= maxChildrenPerElement, "the XML reader must take every key a settings file holds");
    static_assert (3 * largestSettingsKeys < maxItemsPerDocument, "nor the elements and attributes of their values");

    /** Whether the bytes are well-formed UTF-8: no stray continuation byte, no
        cut-off sequence, no overlong form, no surrogate, nothing above U+10FFFF. */
    bool isValidUtf8 (const char* bytes, size_t numBytes) noexcept;

    /** Whether the text can be an XML element or attribute name that JUCE
        writes and reads back unchanged: an ASCII letter, '_' or ':', then
        letters, digits and "_:.-". Node types and property names must be one. */
    bool isValidXmlName (const char* bytes, size_t numBytes) noexcept;
    bool isValidXmlName (const juce::String& name);

    /** Whether a property name is one that JUCE's tree reader takes for a
        binary property when it comes from XML: "base64:" and then the name. */
    bool isBinaryPropertyName (const juce::String& name);

    /** Whether an XML attribute may go to JUCE's tree reader: any attribute
        not named "base64:..." may; one that is must have a valid name after
        the prefix and a value as JUCE writes binary data, "<count>.<data>",
        whose count the data can fill (JUCE allocates whatever it claims). */
    bool isBinaryPropertyText (const juce::String& attributeName, const juce::String& value);

    /** Whether bytes in JUCE's binary tree form may go to its reader: every
        count fits the bytes that remain, nodes and array values nest no
        deeper than maxSafeNestingDepth, no node has more children or
        properties than the limits above allow, the nodes and properties of
        the whole tree stay within maxItemsPerDocument, the bytes within
        largestDocumentBytes, every node type and property name is
        a valid XML name (so the tree can be written as XML and read back)
        and no property name starts with "base64:",
        and every text value is UTF-8. */
    bool isBinaryTreeSafeToRead (const void* bytes, size_t numBytes);
} // namespace hvk
