#include "core/ParseGuard.h"

#include <cstring>

namespace hvk
{
    namespace
    {
        using Byte = unsigned char;

        bool isAsciiLetter (Byte c) noexcept { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
        bool isDigit (Byte c) noexcept { return c >= '0' && c <= '9'; }
        bool isNameStart (Byte c) noexcept { return isAsciiLetter (c) || c == '_' || c == ':'; }
        bool isNameChar (Byte c) noexcept { return isNameStart (c) || isDigit (c) || c == '.' || c == '-'; }

        int hexDigitValue (Byte c) noexcept
        {
            if (isDigit (c)) return c - '0';
            if (c >= 'a' && c <= 'f') return c - 'a' + 10;
            if (c >= 'A' && c <= 'F') return c - 'A' + 10;
            return -1;
        }

        /** Length of the UTF-8 sequence starting at p, or 0 when it is not a
            valid one within [p, end). */
        size_t utf8SequenceLength (const Byte* p, const Byte* end) noexcept
        {
            const auto lead = *p;
            if (lead < 0x80)
                return 1;

            size_t length = 0;
            Byte lowestSecond = 0x80, highestSecond = 0xbf;

            if (lead >= 0xc2 && lead <= 0xdf)       length = 2;
            else if (lead == 0xe0)                  { length = 3; lowestSecond = 0xa0; }  // no overlong form
            else if (lead == 0xed)                  { length = 3; highestSecond = 0x9f; } // no surrogate
            else if (lead >= 0xe1 && lead <= 0xef)  length = 3;
            else if (lead == 0xf0)                  { length = 4; lowestSecond = 0x90; }  // no overlong form
            else if (lead >= 0xf1 && lead <= 0xf3)  length = 4;
            else if (lead == 0xf4)                  { length = 4; highestSecond = 0x8f; } // nothing above U+10FFFF
            else
                return 0;

            if (static_cast<size_t> (end - p) < length || p[1] < lowestSecond || p[1] > highestSecond)
                return 0;

            for (size_t i = 2; i < length; ++i)
                if ((p[i] & 0xc0) != 0x80)
                    return 0;

            return length;
        }

        bool isUtf8 (const Byte* p, const Byte* end) noexcept
        {
            while (p < end)
            {
                const auto length = utf8SequenceLength (p, end);
                if (length == 0)
                    return false;
                p += length;
            }
            return true;
        }

        //==============================================================================
        /** Walks XML text the way JUCE's recursive parser will, refusing every
            construct it handles badly or that this program never writes. */
        class XmlScanner
        {
        public:
            XmlScanner (const Byte* textStart, const Byte* textEnd) noexcept : start (textStart), p (textStart), end (textEnd) {}

            bool isSafe() noexcept
            {
                skipByteOrderMark();
                skipWhitespace();

                if (startsWith ("<?xml") && (isWhitespace (peek (5)) || peek (5) == '?'))
                    if (! skipPast ("?>"))
                        return false;

                if (! skipMiscellany())
                    return false;

                return peek() == '<' && isNameStart (peek (1)) && readElements();
            }

        private:
            // JUCE's file reader parses the root's start tag from the first 8 KB
            // alone, where a cut reference would send it past its buffer.
            static constexpr size_t outerElementWindow = 8192;

            const Byte* const start;
            const Byte* p;
            const Byte* const end;

            Byte peek (size_t offset = 0) const noexcept
            {
                return static_cast<size_t> (end - p) > offset ? p[offset] : 0;
            }

            bool startsWith (const char* text) const noexcept
            {
                const auto length = std::strlen (text);
                return static_cast<size_t> (end - p) >= length && std::memcmp (p, text, length) == 0;
            }

            bool startsWithIgnoringCase (const char* lowerCaseText) const noexcept
            {
                const auto length = std::strlen (lowerCaseText);
                if (static_cast<size_t> (end - p) < length)
                    return false;

                for (size_t i = 0; i < length; ++i)
                    if ((isAsciiLetter (p[i]) ? (p[i] | 0x20) : p[i]) != static_cast<Byte> (lowerCaseText[i]))
                        return false;

                return true;
            }

            static bool isWhitespace (Byte c) noexcept { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

            void skipWhitespace() noexcept
            {
                while (p < end && isWhitespace (*p))
                    ++p;
            }

            void skipByteOrderMark() noexcept
            {
                if (startsWith ("\xef\xbb\xbf"))
                    p += 3;
            }

            /** Moves p just past the next `terminator`; false when there is none. */
            bool skipPast (const char* terminator) noexcept
            {
                const auto length = std::strlen (terminator);
                for (; static_cast<size_t> (end - p) >= length; ++p)
                {
                    if (std::memcmp (p, terminator, length) == 0)
                    {
                        p += length;
                        return true;
                    }
                }
                return false;
            }

            /** Whitespace and comments before the root element. Processing
                instructions and document types are refused: JUCE's reader
                loops forever on an instruction between text, and a document
                type could define entities that expand into elements. */
            bool skipMiscellany() noexcept
            {
                for (;;)
                {
                    skipWhitespace();

                    if (startsWith ("<!--"))
                    {
                        if (! skipPast ("-->"))
                            return false;
                    }
                    else
                    {
                        return ! startsWith ("<?") && ! startsWith ("<!");
                    }
                }
            }

            bool readName() noexcept
            {
                if (! isNameStart (peek()))
                    return false;

                while (p < end && isNameChar (*p))
                    ++p;

                return true;
            }

            /** A reference after '&': one of the five named characters (JUCE
                ignores their case), or a decimal or hexadecimal code point. */
            bool readReference() noexcept
            {
                ++p;

                for (const auto* named : { "amp;", "quot;", "apos;", "lt;", "gt;" })
                {
                    const auto length = std::strlen (named);
                    if (startsWithIgnoringCase (named))
                    {
                        p += length;
                        return true;
                    }
                }

                if (peek() != '#')
                    return false;

                ++p;
                const auto hex = peek() == 'x' || peek() == 'X';
                if (hex)
                    ++p;

                // JUCE reads at most 8 hexadecimal or 12 decimal digits.
                const auto maxDigits = hex ? 8 : 12;
                juce::int64 codePoint = 0;
                int numDigits = 0;

                for (; p < end && *p != ';'; ++p)
                {
                    const auto digit = hex ? hexDigitValue (*p) : (isDigit (*p) ? *p - '0' : -1);
                    if (digit < 0 || ++numDigits > maxDigits)
                        return false;

                    codePoint = codePoint * (hex ? 16 : 10) + digit;
                }

                if (p == end || numDigits == 0)
                    return false;

                ++p;
                const auto isSurrogate = codePoint >= 0xd800 && codePoint <= 0xdfff;
                return codePoint >= 1 && codePoint <= 0x10ffff && ! isSurrogate;
            }

            static constexpr size_t binaryPrefixLength = 7;

            /** JUCE's tree reader takes an attribute "base64:<name>" for a
                binary property called <name>. */
            static bool isBinaryProperty (const Byte* name, const Byte* nameEnd) noexcept
            {
                return static_cast<size_t> (nameEnd - name) >= binaryPrefixLength
                       && std::memcmp (name, "base64:", binaryPrefixLength) == 0;
            }

            /** A binary property's name must be a name too. */
            static bool isPropertyName (const Byte* name, const Byte* nameEnd) noexcept
            {
                if (! isBinaryProperty (name, nameEnd))
                    return true;

                return isValidXmlName (reinterpret_cast<const char*> (name + binaryPrefixLength),
                                       static_cast<size_t> (nameEnd - name) - binaryPrefixLength);
            }

            /** A binary property's value as JUCE writes it: the byte count in
                decimal, '.', then the data in JUCE's base-64 alphabet. JUCE's
                reader allocates whatever count the text claims (a sign or
                too many digits wrap it to an enormous size), so the count
                must be one the data can fill. A value without '.' stays text. */
            static bool isBinaryValue (const Byte* value, const Byte* valueEnd) noexcept
            {
                const auto* dot = static_cast<const Byte*> (std::memchr (value, '.', static_cast<size_t> (valueEnd - value)));
                if (dot == nullptr)
                    return std::memchr (value, '&', static_cast<size_t> (valueEnd - value)) == nullptr;

                const auto numDigits = dot - value;
                if (numDigits < 1 || numDigits > 9)
                    return false;

                size_t declaredBytes = 0;
                for (auto* p = value; p < dot; ++p)
                {
                    if (! isDigit (*p))
                        return false;
                    declaredBytes = declaredBytes * 10 + static_cast<size_t> (*p - '0');
                }

                for (auto* p = dot + 1; p < valueEnd; ++p)
                    if (! (isAsciiLetter (*p) || isDigit (*p) || *p == '+' || *p == '.'))
                        return false;

                const auto numDataBits = static_cast<size_t> (valueEnd - (dot + 1)) * 6;
                return declaredBytes <= (numDataBits + 7) / 8;
            }

            /** The rest of a start tag after its name: attributes with quoted
                values, then "/>" or ">". */
            bool readStartTagRest (bool& closesItself) noexcept
            {
                for (;;)
                {
                    skipWhitespace();

                    if (startsWith ("/>"))
                    {
                        p += 2;
                        closesItself = true;
                        return true;
                    }

                    if (peek() == '>')
                    {
                        ++p;
                        closesItself = false;
                        return true;
                    }

                    const auto* nameStart = p;
                    if (! readName() || ! isPropertyName (nameStart, p))
                        return false;

                    const auto* nameEnd = p;

                    skipWhitespace();
                    if (peek() != '=')
                        return false;

                    ++p;
                    skipWhitespace();

                    const auto quote = peek();
                    if (quote != '"' && quote != '\'')
                        return false;

                    const auto* valueStart = ++p;
                    while (peek() != quote)
                    {
                        if (p == end)
                            return false;

                        if (*p == '&')
                        {
                            if (! readReference())
                                return false;
                        }
                        else
                        {
                            ++p;
                        }
                    }

                    if (isBinaryProperty (nameStart, nameEnd) && ! isBinaryValue (valueStart, p))
                        return false;

                    ++p;
                }
            }

            /** The root element and everything inside it, counting the
                nesting as JUCE's parser recurses: a start tag that does not
                close itself goes one level down, an end tag one level up. */
            bool readElements() noexcept
            {
                int depth = 0;

                while (p < end)
                {
                    if (*p == '&')
                    {
                        if (! readReference())
                            return false;
                    }
                    else if (*p != '<')
                    {
                        ++p;
                    }
                    else if (startsWith ("</"))
                    {
                        p += 2;
                        if (! readName())
                            return false;

                        skipWhitespace();
                        if (peek() != '>')
                            return false;

                        ++p;
                        if (--depth == 0)
                            return true;
                    }
                    else if (startsWith ("<!--"))
                    {
                        if (! skipPast ("-->"))
                            return false;
                    }
                    else if (startsWith ("<![CDATA["))
                    {
                        if (! skipPast ("]]>"))
                            return false;
                    }
                    else
                    {
                        ++p;
                        auto closesItself = false;
                        if (! readName() || ! readStartTagRest (closesItself))
                            return false;

                        if (depth == 0 && static_cast<size_t> (p - start) > outerElementWindow)
                            return false;

                        if (depth == 0 && closesItself)
                            return true;

                        if (! closesItself && ++depth > maxSafeNestingDepth)
                            return false;
                    }
                }

                return false;
            }
        };

        //==============================================================================
        bool countFits (int count, juce::MemoryInputStream& in)
        {
            return count >= 0 && count <= in.getNumBytesRemaining();
        }

        /** The bytes of a null-terminated string at the stream's position; the
            stream moves past its terminator. False when there is none. */
        bool readTerminatedString (juce::MemoryInputStream& in, const Byte*& text, size_t& length)
        {
            const auto* data = static_cast<const Byte*> (in.getData());
            const auto position = static_cast<size_t> (in.getPosition());
            const auto remaining = in.getDataSize() - position;

            text = data + position;
            const auto* terminator = static_cast<const Byte*> (std::memchr (text, 0, remaining));
            if (terminator == nullptr)
                return false;

            length = static_cast<size_t> (terminator - text);
            in.skipNextBytes (static_cast<juce::int64> (length + 1));
            return true;
        }

        bool readName (juce::MemoryInputStream& in)
        {
            const Byte* text = nullptr;
            size_t length = 0;
            return readTerminatedString (in, text, length)
                   && isValidXmlName (reinterpret_cast<const char*> (text), length);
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
            enum : char { intMarker = 1, trueMarker = 2, falseMarker = 3, doubleMarker = 4,
                          stringMarker = 5, int64Marker = 6, arrayMarker = 7 };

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
                case stringMarker:
                {
                    // The text counts up to its first null byte, as the string made from it will.
                    const auto* text = static_cast<const char*> (in.getData()) + in.getPosition();
                    const auto length = static_cast<size_t> (numBytes - 1);
                    const auto* terminator = std::memchr (text, 0, length);
                    const auto textLength = terminator != nullptr ? static_cast<size_t> (static_cast<const char*> (terminator) - text) : length;
                    return isValidUtf8 (text, textLength) && in.setPosition (end);
                }
                case arrayMarker:
                {
                    const auto count = in.readCompressedInt();
                    if (depth >= maxSafeNestingDepth || ! countFits (count, in))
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
            if (depth >= maxSafeNestingDepth || ! readName (in))
                return false;

            const auto numProperties = in.readCompressedInt();
            if (! countFits (numProperties, in))
                return false;

            for (int i = 0; i < numProperties; ++i)
                if (! readName (in) || ! skipBinaryValue (in, depth))
                    return false;

            const auto numChildren = in.readCompressedInt();
            if (! countFits (numChildren, in))
                return false;

            for (int i = 0; i < numChildren; ++i)
                if (! isWellFormedBinaryNode (in, depth + 1))
                    return false;

            return true;
        }
    } // namespace

    bool isValidUtf8 (const char* bytes, size_t numBytes) noexcept
    {
        const auto* text = reinterpret_cast<const Byte*> (bytes);
        return numBytes == 0 || (text != nullptr && isUtf8 (text, text + numBytes));
    }

    bool isValidXmlName (const char* bytes, size_t numBytes) noexcept
    {
        if (bytes == nullptr || numBytes == 0 || ! isNameStart (static_cast<Byte> (bytes[0])))
            return false;

        for (size_t i = 1; i < numBytes; ++i)
            if (! isNameChar (static_cast<Byte> (bytes[i])))
                return false;

        return true;
    }

    bool isValidXmlName (const juce::String& name)
    {
        const auto* text = name.toRawUTF8();
        return isValidXmlName (text, std::strlen (text));
    }

    bool isXmlSafeToParse (const char* bytes, size_t numBytes) noexcept
    {
        if (bytes == nullptr)
            return false;

        const auto* text = reinterpret_cast<const Byte*> (bytes);
        const auto* terminator = static_cast<const Byte*> (std::memchr (text, 0, numBytes));
        const auto* end = terminator != nullptr ? terminator : text + numBytes;

        return isUtf8 (text, end) && XmlScanner (text, end).isSafe();
    }

    bool isXmlSafeToParse (const juce::String& text)
    {
        // The string's own length would walk its text as UTF-8, which is what is in question.
        const auto* bytes = text.toRawUTF8();
        return isXmlSafeToParse (bytes, std::strlen (bytes));
    }

    bool isBinaryTreeSafeToRead (const void* bytes, size_t numBytes)
    {
        if (bytes == nullptr || numBytes == 0)
            return false;

        juce::MemoryInputStream in (bytes, numBytes, false);
        return isWellFormedBinaryNode (in, 0);
    }
} // namespace hvk
