#include "gui/look/ColorScheme.h"

#include "gui/look/ColorIdentifiers.h"
#include "gui/look/Okhsl.h"
#include "core/AppDataFolder.h"
#include "core/FolderListing.h"
#include "core/HardenedXmlReader.h"
#include "core/PresetFiles.h"
#include "core/StateFormat.h"
#include "core/ValueText.h"
#include "platform/AtomicFileWriter.h"
#include "platform/RegularFile.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include "ShippedSchemeData.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace hvk
{
    namespace
    {
        /** Attribute keys of a scheme file's colour elements. The element
            names themselves are not examined. */
        namespace schemekey
        {
            const StaticIdentifier id { "id" };
            const StaticIdentifier r { "r" };
            const StaticIdentifier g { "g" };
            const StaticIdentifier b { "b" };
            const StaticIdentifier a { "a" };
            const StaticIdentifier ok_h { "ok_h" };
            const StaticIdentifier ok_s { "ok_s" };
            const StaticIdentifier ok_l { "ok_l" };
        } // namespace schemekey

        /** A scheme holds a few dozen short lines; anything near this size is
            no scheme file. */
        constexpr size_t largestSchemeBytes = 1024 * 1024;

        /** Folder entries looked at when listing schemes. */
        constexpr size_t largestSchemeFolderEntries = 4096;

        /** Bytes read to check the files of one listing: a few hundred
            real schemes, or four of the largest files read. */
        constexpr size_t largestListingBytes = 4 * largestSchemeBytes;

        const juce::String schemeExtension { ".xml" };

        juce::uint32 channelToByte (float value) noexcept
        {
            if (! std::isfinite (value) || value <= 0.0f)
                return 0;

            if (value >= 1.0f)
                return 255;

            return static_cast<juce::uint32> (juce::roundToInt (value * 255.0f));
        }

        juce::uint32 okhslToArgb (int hue, int saturation, int lightness, int alpha) noexcept
        {
            const auto rgb = okhslToSrgb (static_cast<float> (hue) / 360.0f,
                                          static_cast<float> (saturation) / 100.0f,
                                          static_cast<float> (lightness) / 100.0f);

            return static_cast<juce::uint32> (juce::jlimit (0, 255, alpha)) << 24
                   | channelToByte (rgb.red) << 16
                   | channelToByte (rgb.green) << 8
                   | channelToByte (rgb.blue);
        }

        struct DefaultColor
        {
            const StaticIdentifier& identifier;
            juce::uint32 argb;
            std::optional<OkhslColor> okhsl = {}; ///< set for the colours the palette gives in Okhsl
        };

        /** The framework's palette, in the order it is registered. */
        const std::vector<DefaultColor>& defaultColors()
        {
            static const std::vector<DefaultColor> colors {
                { colorid::backgroundbottommost, 0xFF808080 },
                { colorid::backgroundbottom, 0xFF9E9E9E },
                { colorid::backgroundmiddle, 0xFFBEBEBE },
                { colorid::backgroundtop, 0xFFDCDCDC },
                { colorid::backgroundtopmost, 0xFFFFFFFF },
                { colorid::textmain, 0xFF141414 },
                { colorid::texttitle, 0xFF202020 },
                { colorid::buttoncontent, 0xFF141414 },
                { colorid::dispbackground, 0xFFFFFFFF },
                { colorid::dispruler, 0xAA000000 },
                { colorid::dispsignal, 0xFFFF0000 },
                { colorid::disphinttext, 0xFFFFA500 },
                { colorid::invaliddata, 0xFFDC2828 },
                { colorid::handle, 0xFF000000 },
                { colorid::bandwidthfill, 0x1A008000 },
                { colorid::bandwithfilldisabled, 0x0D000000 },
                { colorid::scrollbarrail, 0xFFC8C8C8 },
                { colorid::scrollbarhandle, 0xFF404040 },
                { colorid::scrollbarhandleselected, 0xFFC86400 },
                { colorid::scrollbarinternal, 0x40000000 },
                { colorid::mouseguidebackground, 0xBFFFFFFF },
                { colorid::mouseguideforeground, 0xFFC8281E },
                { colorid::dispzebrastripe, 0x0D808080 },
                { colorid::selectionmain, 0, OkhslColor { 68, 100, 76, 255 } },
                { colorid::selectionglow, 0, OkhslColor { 68, 100, 76, 89 } },
                { colorid::selectiondisabled, 0xFF808080 },
                { colorid::selectionlist, 0xFF7FBF7F }, // green 0xFF008000 half-way to white
                { colorid::calloutoutline, 0x40000000 },
                { colorid::sliderhandlearea, 0x33000000 },
                { colorid::displaydragrect, 0x66FFFFFF },
                { colorid::displaydragrectframe, 0x66000000 },
                { colorid::popupbackground, 0xFFFFFFFF },
                { colorid::popuptext, 0xFF000000 },
                { colorid::presettext, 0xFF000000 },
                { colorid::presetbackground, 0xFFFFFFFF },
                { colorid::tooltiptext, 0xFF000000 },
                { colorid::tooltipbackground, 0xFFFFE8BE },
                { colorid::thresholdflag, 0xFF000000 },
                { colorid::thresholdtext, 0xFFFFFFFF },
                { colorid::xfadearea, 0x1A808080 },
                { colorid::dynamiclevellines, 0xFF555555 },
                { colorid::outsidethresholdarea, 0xAF8C8C8C },
                { colorid::hysteresisarea, 0x80808080 },
                { colorid::hysteresistext, 0x66000000 },
                { colorid::triggerfill, 0x1AFF0000 },
                { colorid::waveformfill, 0x99FF0000 },
                { colorid::waveformfillinactive, 0xFF969696 },
                { colorid::waveformbackgroundinactive, 0xAF8C8C8C },
                { colorid::waveformfadefill, 0x33008000 },
                { colorid::fftpre, 0xFF0000FF },
                { colorid::fftpost, 0xFFFF0000 },
                { colorid::triggersignal, 0xFFFF0000 },
                { colorid::filtersum, 0xFF008000 },
            };
            return colors;
        }

        /** A scheme name from the settings file names one file directly
            inside the scheme folder: what a preset name allows, without
            folder levels or "..". */
        bool isPlainSchemeName (const juce::String& name)
        {
            return isValidPresetName (name) && ! name.containsChar ('/') && ! name.contains ("..");
        }

        /** The root element of a scheme file's bytes, when they read as XML. */
        std::unique_ptr<juce::XmlElement> parseSchemeXml (const juce::MemoryBlock& bytes)
        {
            // UTF-8 bytes are checked before they become a string, which would
            // take them as they are; UTF-16 files become valid UTF-8 on the way.
            const auto* data = static_cast<const char*> (bytes.getData());
            const auto isUtf16 = bytes.getSize() >= 2
                                 && (juce::CharPointer_UTF16::isByteOrderMarkBigEndian (data)
                                     || juce::CharPointer_UTF16::isByteOrderMarkLittleEndian (data));

            if (! isUtf16)
                return HardenedXmlReader::parse (data, bytes.getSize());

            return HardenedXmlReader::parse (juce::String::createStringFromData (data, static_cast<int> (bytes.getSize())));
        }

        /** A whole number as C's atoi reads it, but saturated to int's range. */
        int readAttribute (const juce::XmlElement& element, const StaticIdentifier& key)
        {
            return readLeadingInteger (element.getStringAttribute (key.get()));
        }

        /** RGB values keep only their lowest 8 bits: 300 gives 44. */
        juce::uint32 lowByte (int value) noexcept
        {
            return static_cast<juce::uint32> (value) & 0xffu;
        }

        /** One colour element of a scheme file. */
        struct SchemeColor
        {
            juce::String identifier;
            juce::uint32 argb;
            std::optional<OkhslColor> okhsl; ///< set when the file gives the colour in Okhsl
        };

        SchemeColor readSchemeColor (const juce::XmlElement& element)
        {
            const auto alpha = readAttribute (element, schemekey::a);
            const auto identifier = element.getStringAttribute (schemekey::id.get());

            if (element.hasAttribute (schemekey::ok_h.get()))
            {
                const OkhslColor okhsl { readAttribute (element, schemekey::ok_h), readAttribute (element, schemekey::ok_s),
                                         readAttribute (element, schemekey::ok_l), alpha };
                return { identifier, okhslToArgb (okhsl.hue, okhsl.saturation, okhsl.lightness, okhsl.alpha), okhsl };
            }

            return { identifier,
                     lowByte (alpha) << 24
                         | lowByte (readAttribute (element, schemekey::r)) << 16
                         | lowByte (readAttribute (element, schemekey::g)) << 8
                         | lowByte (readAttribute (element, schemekey::b)),
                     std::nullopt };
        }

        /** The colours of a scheme file in file order; empty for a file that
            is no scheme: not a regular file (a FIFO or a device would block or
            never end), oversized, not XML, or without a colour element.
            `bytesRead` (when given) grows by the bytes read. */
        std::vector<SchemeColor> readSchemeColors (const juce::File& file, size_t* bytesRead = nullptr)
        {
            juce::MemoryBlock bytes;
            if (platform::readRegularFile (file, largestSchemeBytes, bytes).failed())
                return {};

            if (bytesRead != nullptr)
                *bytesRead += bytes.getSize();

            const auto root = parseSchemeXml (bytes);
            if (root == nullptr)
                return {};

            std::vector<SchemeColor> colors;
            for (const auto* element : root->getChildIterator())
                if (! element->isTextElement())
                    colors.push_back (readSchemeColor (*element));

            return colors;
        }
    } // namespace

    ColorScheme::ColorScheme (const juce::File& folder)
        : schemeFolder (folder)
    {
        for (const auto& entry : defaultColors())
        {
            if (const auto& okhsl = entry.okhsl)
                setColorOkhsl (entry.identifier.get().toString(), okhsl->hue, okhsl->saturation, okhsl->lightness, okhsl->alpha);
            else
                setColor (entry.identifier.get().toString(), entry.argb);
        }
    }

    void ColorScheme::setColor (const juce::String& identifier, juce::uint32 argb)
    {
        // Every name in colorOrder has a colour, so a new colour is a new name.
        if (colors.emplace (identifier, argb).second)
            colorOrder.add (identifier);

        okhslColors.erase (identifier);
    }

    void ColorScheme::setColorOkhsl (const juce::String& identifier, int hue, int saturation, int lightness, int alpha)
    {
        setColor (identifier, okhslToArgb (hue, saturation, lightness, alpha));
        okhslColors[identifier] = { hue, saturation, lightness, alpha };
    }

    void ColorScheme::storeColor (const juce::String& identifier, juce::uint32 argb)
    {
        if (colors.insert_or_assign (identifier, argb).second)
            colorOrder.add (identifier);
    }

    juce::uint32 ColorScheme::getColor (const juce::String& identifier, const juce::String& fallbackIdentifier) const
    {
        if (const auto found = colors.find (identifier); found != colors.end())
            return found->second;

        if (fallbackIdentifier.isNotEmpty())
            if (const auto found = colors.find (fallbackIdentifier); found != colors.end())
                return found->second;

        return 0;
    }

    //==============================================================================
    juce::Array<juce::File> ColorScheme::findSchemeFiles() const
    {
        // Read with the system's own calls (names that are not UTF-8 never
        // become strings), and only names that loadScheme takes are listed.
        juce::Array<juce::File> files;
        for (const auto& entry : FolderListing::list (schemeFolder, largestSchemeFolderEntries))
        {
            const auto fileName = entry.file.getFileName();
            if (! entry.isFolder && fileName.endsWithIgnoreCase (schemeExtension)
                && isPlainSchemeName (fileName.dropLastCharacters (schemeExtension.length())))
                files.add (entry.file);
        }

        return files;
    }

    int ColorScheme::listSchemes (juce::StringArray& names) const
    {
        if (! isValidFile (schemeFolder) || ! schemeFolder.exists())
            return 0;

        // Each file is read and parsed, so a name on the list is one that
        // loads; the reading stops at a budget far beyond any real folder.
        size_t bytesRead = 0;

        names.clear();
        for (const auto& file : findSchemeFiles())
            if (bytesRead <= largestListingBytes && ! readSchemeColors (file, &bytesRead).empty())
                names.add (file.getFileNameWithoutExtension());

        std::sort (names.begin(), names.end(), [] (const juce::String& a, const juce::String& b) {
            const auto natural = a.compareNatural (b, false);
            return natural != 0 ? natural < 0 : a < b;
        });

        return names.size();
    }

    juce::File ColorScheme::findSchemeFile (const juce::String& name) const
    {
        if (! isValidFile (schemeFolder) || ! isPlainSchemeName (name))
            return {};

        // Appended rather than swapped in, so "dark.blue" reads dark.blue.xml,
        // the file it was listed from.
        const auto exact = schemeFolder.getChildFile (name + schemeExtension);
        if (exact.existsAsFile())
            return exact;

        // The wildcard that lists schemes ignores case, so Dark.XML is listed
        // as "Dark": find it by its listed name, with the same case first.
        auto files = findSchemeFiles();
        files.sort(); // a fixed choice among names that differ only in case

        for (const auto ignoringCase : { false, true })
            for (const auto& file : files)
                if (const auto listed = file.getFileNameWithoutExtension();
                    ignoringCase ? listed.equalsIgnoreCase (name) : listed == name)
                    return file;

        return {};
    }

    bool ColorScheme::loadScheme (const juce::String& name)
    {
        const auto file = findSchemeFile (name);
        if (! isValidFile (file))
            return false;

        const auto schemeColors = readSchemeColors (file);

        for (const auto& color : schemeColors)
        {
            storeColor (color.identifier, color.argb);

            if (color.okhsl.has_value())
                okhslColors[color.identifier] = *color.okhsl;
            else
                okhslColors.erase (color.identifier);
        }

        return ! schemeColors.empty();
    }

    bool ColorScheme::canLoadScheme (const juce::String& name) const
    {
        const auto file = findSchemeFile (name);
        return isValidFile (file) && ! readSchemeColors (file).empty();
    }

    void ColorScheme::fillComboBox (juce::ComboBox& box) const
    {
        box.clear (juce::sendNotificationAsync);

        juce::StringArray names;
        listSchemes (names);

        for (int i = 0; i < names.size(); ++i)
            if (names[i].isNotEmpty())
                box.addItem (names[i], i + 1);
    }

    int ColorScheme::writeShippedSchemes (const juce::File& folder)
    {
        if (! isValidFile (folder) || ! folder.isDirectory())
            return 0;

        struct Shipped
        {
            const char* fileName;
            const char* data;
            int size;
        };
        const Shipped shipped[] {
            { "bright.xml", ShippedSchemeData::bright_xml, ShippedSchemeData::bright_xmlSize },
            { "dark.xml", ShippedSchemeData::dark_xml, ShippedSchemeData::dark_xmlSize },
        };

        int written = 0;
        for (const auto& scheme : shipped)
        {
            // exists() rather than existsAsFile(): a folder or link of that
            // name is the user's too.
            const auto target = folder.getChildFile (scheme.fileName);
            if (target.exists() || target.isSymbolicLink())
                continue;

            if (platform::writeFileAtomically (target, juce::MemoryBlock (scheme.data, static_cast<size_t> (scheme.size))).wasOk())
                ++written;
        }
        return written;
    }
} // namespace hvk
