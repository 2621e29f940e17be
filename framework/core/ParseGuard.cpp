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

        /** Length of the UTF-8 sequence starting at p, or 0 when it is not a
            valid one within [p, end). */
        size_t utf8SequenceLength (const Byte* p, const Byte* end) noexcept
        {
            const auto lead = *p;
            if (lead < 0x80)
                return 1;

            size_t length = 0;
            Byte lowestSecond = 0x80, highestSecond = 0xbf;

            if (lead >= 0xc2 && lead <= 0xdf)
                length = 2;
            else if (lead == 0xe0)
            {
                length = 3;
                lowestSecond = 0xa0;
            } // no overlong form
            else if (lead == 0xed)
            {
                length = 3;
                highestSecond = 0x9f;
            } // no surrogate
            else if (lead >= 0xe1 && lead <= 0xef)
                length = 3;
            else if (lead == 0xf0)
            {
                length = 4;
                lowestSecond = 0x90;
            } // no overlong form
            else if (lead >= 0xf1 && lead <= 0xf3)
                length = 4;
            else if (lead == 0xf4)
            {
                length = 4;
                highestSecond = 0x8f;
            } // nothing above U+10FFFF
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

        constexpr size_t binaryPrefixLength = 7;

        /** JUCE's tree reader takes an XML attribute "base64:<name>" for a
            binary property called <name>. */
        bool hasBinaryPrefix (const char* name, size_t length) noexcept
        {
            return length >= binaryPrefixLength && std::memcmp (name, "base64:", binaryPrefixLength) == 0;
        }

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

        /** A property name must also come back from XML as the same text
            property, which a "base64:" name would not. */
        bool readPropertyName (juce::MemoryInputStream& in)
        {
            const Byte* text = nullptr;
            size_t length = 0;
            if (! readTerminatedString (in, text, length))
                return false;

            const auto* name = reinterpret_cast<const char*> (text);
            return isValidXmlName (name, length) && ! hasBinaryPrefix (name, length);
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
            enum : char
            {
                intMarker = 1,
                trueMarker = 2,
                falseMarker = 3,
                doubleMarker = 4,
                stringMarker = 5,
                int64Marker = 6,
                arrayMarker = 7
            };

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

        /** Takes `count` items from what the document may still hold. */
        bool takeItems (int count, int& itemsLeft)
        {
            itemsLeft -= count;
            return itemsLeft >= 0;
        }

        bool isWellFormedBinaryNode (juce::MemoryInputStream& in, int depth, int& itemsLeft)
        {
            if (depth >= maxSafeNestingDepth || ! takeItems (1, itemsLeft) || ! readName (in))
                return false;

            const auto numProperties = in.readCompressedInt();
            if (! countFits (numProperties, in) || numProperties > maxAttributesPerElement || ! takeItems (numProperties, itemsLeft))
                return false;

            for (int i = 0; i < numProperties; ++i)
                if (! readPropertyName (in) || ! skipBinaryValue (in, depth))
                    return false;

            const auto numChildren = in.readCompressedInt();
            if (! countFits (numChildren, in) || numChildren > maxChildrenPerElement)
                return false;

            for (int i = 0; i < numChildren; ++i)
                if (! isWellFormedBinaryNode (in, depth + 1, itemsLeft))
                    return false;

            return true;
        }

        /** A binary property's value as JUCE writes it: the byte count in
            decimal, '.', then the data in JUCE's base-64 alphabet. JUCE's
            reader allocates whatever count the text claims (a sign or too
            many digits wrap it to an enormous size), so the count must be
            one the data can fill. */
        bool isBinaryValue (const Byte* value, const Byte* valueEnd) noexcept
        {
            const auto* dot = static_cast<const Byte*> (std::memchr (value, '.', static_cast<size_t> (valueEnd - value)));
            if (dot == nullptr)
                return false;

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

    bool isBinaryPropertyName (const juce::String& name)
    {
        const auto* text = name.toRawUTF8();
        return hasBinaryPrefix (text, std::strlen (text));
    }

    bool isBinaryPropertyText (const juce::String& attributeName, const juce::String& value)
    {
        const auto* name = attributeName.toRawUTF8();
        const auto nameLength = std::strlen (name);
        if (! hasBinaryPrefix (name, nameLength))
            return true;

        if (! isValidXmlName (name + binaryPrefixLength, nameLength - binaryPrefixLength))
            return false;

        const auto* text = reinterpret_cast<const Byte*> (value.toRawUTF8());
        return isBinaryValue (text, text + std::strlen (value.toRawUTF8()));
    }

    bool isBinaryTreeSafeToRead (const void* bytes, size_t numBytes)
    {
        if (bytes == nullptr || numBytes == 0 || numBytes > largestDocumentBytes)
            return false;

        juce::MemoryInputStream in (bytes, numBytes, false);
        auto itemsLeft = maxItemsPerDocument;
        return isWellFormedBinaryNode (in, 0, itemsLeft);
    }
} // namespace hvk
