#pragma once

#include "core/ParseGuard.h"

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>

namespace hvk
{
    /** Reads XML from outside (a session's state, a preset, the settings
        file, a colour scheme) with Expat, and builds JUCE's element tree from
        what Expat reports. JUCE's own XML reader never sees these bytes: it
        trusts its input, and a second parser that reads a document
        differently from the check in front of it lets the document through.

        What is read: UTF-8 without invalid sequences (an optional byte-order
        mark first; the bytes count up to the first null byte), one root
        element of well-formed XML, no document type (so no entity is ever
        declared or expanded), element and attribute names that JUCE writes
        and reads back unchanged (isValidXmlName), nesting no deeper than
        maxSafeNestingDepth, no more children and attributes per element and
        per document than ParseGuard.h allows (checked as the document is
        read, so a refusal comes early), and at most largestDocumentBytes.
        Building the tree takes time linear in the document's size. Comments and
        processing instructions are skipped; text that is only whitespace is
        dropped, as JUCE's reader does. Any thread. */
    class HardenedXmlReader
    {
    public:
        /** The limit every reader and writer of documents shares (ParseGuard.h). */
        static constexpr size_t largestDocumentBytes = hvk::largestDocumentBytes;

        /** The document's root element, or null with the reason in `error`
            (when given) when it is refused. */
        static std::unique_ptr<juce::XmlElement> parse (const char* bytes, size_t numBytes, juce::String* error = nullptr);

        /** The same for a string's UTF-8 text. */
        static std::unique_ptr<juce::XmlElement> parse (const juce::String& text, juce::String* error = nullptr);

        /** Whether the text holds a character that XML 1.0 cannot carry: a
            control character other than tab, line feed and carriage return,
            or one of the noncharacters U+FFFE and U+FFFF. JUCE writes those
            as references that no conforming reader takes, this one included. */
        static bool holdsUnwritableCharacter (const juce::String& text);

        /** The text with each such character replaced by U+FFFD, so that
            what is written can be read back. Text from outside that may
            hold them (a binary state's values) is mended so as it comes in,
            and every writer mends what it writes. */
        static juce::String replaceUnwritableCharacters (const juce::String& text);
    };
} // namespace hvk
