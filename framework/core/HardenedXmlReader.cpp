/*
 * Parses an XML document into a juce::XmlElement tree through Expat, refusing input that breaks
 * set limits. parse first checks the raw bytes (zero terminator, size, UTF-8), then creates an
 * Expat parser fixed to UTF-8 and lets TreeBuilder's static callbacks build a stack of open
 * elements. The first refusal stops the parser, and its reason goes back through `error` with a
 * null result. Document types and entity declarations are refused, and parameter entities are
 * never parsed. Separate helpers find characters outside XML 1.0 and replace them with U+FFFD.
 */
#include "core/HardenedXmlReader.h"

#include "core/ParseGuard.h"

#include <expat.h>

#include <cstring>
#include <limits>
#include <vector>

namespace hvk
{
    namespace
    {
        /** Collects Expat's reports into an element tree; the first refusal
            stops the parser and is kept. An element's children are linked
            when it ends, from the last one: JUCE's append walks the whole
            list each time. */
        class TreeBuilder
        {
        public:
            // Registers this object as Expat's user data so that each static callback reaches it
            // through `from`; the builder must therefore outlive the XML_Parse call.
            explicit TreeBuilder (XML_Parser p)
                : parser (p)
            {
                XML_SetUserData (parser, this);
                XML_SetElementHandler (parser, startElement, endElement);
                XML_SetCharacterDataHandler (parser, characterData);
                XML_SetStartDoctypeDeclHandler (parser, startDoctype);
                XML_SetEntityDeclHandler (parser, entityDeclaration);
                XML_SetParamEntityParsing (parser, XML_PARAM_ENTITY_PARSING_NEVER);
            }

            // Set only when the outermost element closes; null if parsing stopped before that.
            std::unique_ptr<juce::XmlElement> root;
            juce::String refusal;

        private:
            // Children are collected here in document order and linked into `element` only when it
            // ends.
            struct OpenElement
            {
                std::unique_ptr<juce::XmlElement> element;
                std::vector<std::unique_ptr<juce::XmlElement>> children;
            };

            XML_Parser parser;
            // The stack of open elements; its size is the nesting depth checked in startElement.
            std::vector<OpenElement> open;
            // Character data since the last tag: Expat may report one run of text in several
            // calls.
            std::string text;
            // One budget for the whole document, spent by each element, attribute and text
            // element.
            int itemsLeft = maxItemsPerDocument;

            static TreeBuilder& from (void* userData) { return *static_cast<TreeBuilder*> (userData); }

            void refuse (const juce::String& reason)
            {
                // Only the first reason is kept; later refusals do not overwrite it.
                if (refusal.isEmpty())
                    refusal = reason;

                // XML_FALSE makes the stop final rather than a suspension; parse then reports
                // `refusal` instead of Expat's status.
                XML_StopParser (parser, XML_FALSE);
            }

            static bool isName (const XML_Char* name)
            {
                return isValidXmlName (name, std::strlen (name));
            }

            static juce::String fromUtf8 (const char* text, size_t length)
            {
                return juce::String (juce::CharPointer_UTF8 (text), juce::CharPointer_UTF8 (text + length));
            }

            bool takeItems (size_t count)
            {
                // Compares in size_t so that a large count cannot wrap the int. For example, with
                // 3 items left, an element with 3 attributes needs 4 and is refused.
                if (count > static_cast<size_t> (itemsLeft))
                {
                    refuse ("too many elements and attributes");
                    return false;
                }

                itemsLeft -= static_cast<int> (count);
                return true;
            }

            /** Adds a child to the innermost open element; false (refused)
                when that element has no room for it. */
            bool addChild (std::unique_ptr<juce::XmlElement> child)
            {
                auto& children = open.back().children;
                if (children.size() >= static_cast<size_t> (maxChildrenPerElement))
                {
                    refuse ("an element with too many children");
                    return false;
                }

                children.push_back (std::move (child));
                return true;
            }

            /** Text between tags becomes a text element unless it is only whitespace. */
            bool flushText()
            {
                if (text.empty())
                    return true;

                const auto onlyWhitespace = text.find_first_not_of (" \t\r\n") == std::string::npos;
                const auto element = fromUtf8 (text.data(), text.size());
                text.clear();

                // Whitespace-only text is dropped, and so is text with no open element to hold it.
                if (onlyWhitespace || open.empty())
                    return true;

                return takeItems (1) && addChild (std::unique_ptr<juce::XmlElement> (juce::XmlElement::createTextElement (element)));
            }

            static size_t countAttributes (const XML_Char** attributes)
            {
                size_t count = 0;
                // Expat passes attributes as a null-terminated array of name/value pairs, so
                // stepping by two counts the pairs.
                for (auto** a = attributes; *a != nullptr; a += 2)
                    ++count;
                return count;
            }

            static void XMLCALL startElement (void* userData, const XML_Char* name, const XML_Char** attributes)
            {
                auto& self = from (userData);
                // Text seen before this tag must become a child first, so that children keep their
                // document order.
                if (! self.flushText())
                    return;

                if (self.open.size() >= static_cast<size_t> (maxSafeNestingDepth))
                    return self.refuse ("elements nest too deep");

                if (! isName (name))
                    return self.refuse ("an element name this program cannot write back");

                const auto numAttributes = countAttributes (attributes);
                if (numAttributes > static_cast<size_t> (maxAttributesPerElement))
                    return self.refuse ("an element with too many attributes");

                // An element costs one item plus one per attribute; for example, <a x="1" y="2">
                // takes 3.
                if (! self.takeItems (1 + numAttributes))
                    return;

                auto element = std::make_unique<juce::XmlElement> (juce::String::fromUTF8 (name));

                for (auto** a = attributes; *a != nullptr; a += 2)
                {
                    // A bad attribute name found here drops the half-built element with its
                    // unique_ptr.
                    if (! isName (a[0]))
                        return self.refuse ("an attribute name this program cannot write back");

                    element->setAttribute (juce::Identifier (juce::String::fromUTF8 (a[0])), fromUtf8 (a[1], std::strlen (a[1])));
                }

                self.open.push_back ({ std::move (element), {} });
            }

            static void XMLCALL endElement (void* userData, const XML_Char*)
            {
                auto& self = from (userData);
                if (! self.flushText() || self.open.empty())
                    return;

                auto ended = std::move (self.open.back());
                self.open.pop_back();

                // Prepending from the last child puts each insert at the head, so linking takes
                // linear time. For children A, B, C: prepend C, then B, then A, which gives A, B,
                // C.
                for (auto child = ended.children.rbegin(); child != ended.children.rend(); ++child)
                    ended.element->prependChildElement (child->release());

                // Closing the outermost element yields the root. A nested element that does not
                // fit is refused inside addChild, which stops the parser.
                if (self.open.empty())
                    self.root = std::move (ended.element);
                else
                    self.addChild (std::move (ended.element));
            }

            static void XMLCALL characterData (void* userData, const XML_Char* data, int length)
            {
                auto& self = from (userData);
                // `text` is cleared at every tag, so this limits one run of text to the document
                // size limit.
                if (self.text.size() + static_cast<size_t> (length) > largestDocumentBytes)
                    return self.refuse ("text too long");

                self.text.append (data, static_cast<size_t> (length));
            }

            static void XMLCALL startDoctype (void* userData, const XML_Char*, const XML_Char*, const XML_Char*, int)
            {
                from (userData).refuse ("a document type");
            }

            static void XMLCALL entityDeclaration (void* userData, const XML_Char*, int, const XML_Char*, int,
                                                   const XML_Char*, const XML_Char*, const XML_Char*, const XML_Char*)
            {
                from (userData).refuse ("an entity declaration");
            }
        };

        struct ParserDeleter
        {
            void operator() (XML_Parser parser) const { XML_ParserFree (parser); }
        };

        /** Outside XML 1.0's characters: the controls other than tab, line
            feed and carriage return, and the two noncharacters U+FFFE and
            U+FFFF (surrogates never reach a string: they are no UTF-8). */
        bool isUnwritable (juce::juce_wchar c) noexcept
        {
            // Tab, line feed and carriage return are kept, while 0x01 and 0x1F are caught.
            // Characters from 0x20 upward pass, except the two noncharacters.
            return (c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0xfffe || c == 0xffff;
        }

        std::unique_ptr<juce::XmlElement> refused (juce::String* error, const juce::String& reason)
        {
            // The reason is written only when the caller asked for it; the result is always null.
            if (error != nullptr)
                *error = reason;

            return {};
        }
    } // namespace

    std::unique_ptr<juce::XmlElement> HardenedXmlReader::parse (const char* bytes, size_t numBytes, juce::String* error)
    {
        if (bytes == nullptr)
            return refused (error, "no text");

        // Everything from the first zero byte on is ignored. For example, "<a/>" followed by a
        // zero and junk parses as four bytes.
        if (const auto* terminator = std::memchr (bytes, 0, numBytes))
            numBytes = static_cast<size_t> (static_cast<const char*> (terminator) - bytes);

        if (numBytes == 0)
            return refused (error, "no text");

        if (numBytes > largestDocumentBytes)
            return refused (error, "too large");

        if (! isValidUtf8 (bytes, numBytes))
            return refused (error, "not UTF-8");

        // The encoding is fixed to UTF-8 whatever the declaration says: the
        // bytes were just checked as that.
        const std::unique_ptr<std::remove_pointer_t<XML_Parser>, ParserDeleter> parser (XML_ParserCreate ("UTF-8"));
        if (parser == nullptr)
            return refused (error, "out of memory");

        TreeBuilder builder (parser.get());

        // XML_TRUE marks this buffer as final, so the whole document is parsed in this one call.
        const auto status = XML_Parse (parser.get(), bytes, static_cast<int> (numBytes), XML_TRUE);

        // A refusal outranks Expat's status, because the parse stopped on it.
        if (builder.refusal.isNotEmpty())
            return refused (error, builder.refusal);

        // An OK status without a root still fails, with Expat's message and the line it reached.
        if (status != XML_STATUS_OK || builder.root == nullptr)
            return refused (error, juce::String (XML_ErrorString (XML_GetErrorCode (parser.get())))
                                       + " at line " + juce::String (static_cast<juce::int64> (XML_GetCurrentLineNumber (parser.get()))));

        // Cleared on success, so a caller that reuses the string does not see an earlier reason.
        if (error != nullptr)
            error->clear();

        return std::move (builder.root);
    }

    std::unique_ptr<juce::XmlElement> HardenedXmlReader::parse (const juce::String& text, juce::String* error)
    {
        // toRawUTF8 is zero-terminated, so strlen gives the length that the byte overload expects.
        const auto* bytes = text.toRawUTF8();
        return parse (bytes, std::strlen (bytes), error);
    }

    bool HardenedXmlReader::holdsUnwritableCharacter (const juce::String& text)
    {
        for (const auto c : text)
            if (isUnwritable (c))
                return true;

        return false;
    }

    juce::String HardenedXmlReader::replaceUnwritableCharacters (const juce::String& text)
    {
        // When nothing needs replacing, the text is returned as it is, without building a copy.
        if (! holdsUnwritableCharacter (text))
            return text;

        juce::String replaced;
        // A one-byte control character becomes the three-byte U+FFFD, so the string may still grow
        // past this reserve.
        replaced.preallocateBytes (text.getNumBytesAsUTF8() + 8);

        for (const auto c : text)
            replaced += juce::String::charToString (isUnwritable (c) ? static_cast<juce::juce_wchar> (0xfffd) : c);

        return replaced;
    }
} // namespace hvk
