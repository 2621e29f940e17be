#pragma once

#include "gui/look/Okhsl.h"

#include <juce_core/juce_core.h>

#include <map>

namespace juce
{
    class ComboBox;
}

namespace hvk
{
    /** The store of an editor's colours by identifier text (hvk::colorid
        holds the framework's identifiers; products add their own).

        It starts with the framework's default palette and takes colours from
        scheme files: XML files named <scheme name>.xml directly inside the
        scheme folder, whose root element holds one child per colour with the
        attributes `id`, then `ok_h`, `ok_s`, `ok_l` (Okhsl hue in degrees,
        saturation and lightness in percent) or `r`, `g`, `b` (0..255), and
        `a` (alpha 0..255, 0 when absent). Colours are 32-bit ARGB values.

        Message thread only. */
    class ColorScheme
    {
    public:
        /** Registers the default palette; `schemeFolder` holds the scheme files. */
        explicit ColorScheme (const juce::File& schemeFolder);

        /** Registers a colour unless the identifier already has one: products
            register their defaults after a scheme file was loaded, and must
            not overwrite what the file gave. */
        void setColor (const juce::String& identifier, juce::uint32 argb);

        /** setColor with a colour in Okhsl: hue in degrees, saturation and
            lightness in percent, alpha 0..255 (clamped). */
        void setColorOkhsl (const juce::String& identifier, int hue, int saturation, int lightness, int alpha);

        /** The identifier's colour; else the fallback identifier's (when not
            empty); else 0, transparent black. */
        juce::uint32 getColor (const juce::String& identifier, const juce::String& fallbackIdentifier = {}) const;

        /** Replaces `names` with the names of the scheme files found, in
            natural order ignoring case (digit runs by value), and returns how
            many there are: only names that loadScheme takes, read from names
            that are valid UTF-8, of files that load (each is read and parsed;
            a folder holding more than a few MiB of schemes lists those read
            before that budget ran out). Without a scheme folder it returns 0
            and leaves `names` as it is. */
        int listSchemes (juce::StringArray& names) const;

        /** Takes the colours of the named scheme file, replacing those it
            names and keeping the others.

            The name comes from the settings file: it must name a file directly
            inside the scheme folder (no path, no "..", no control character).
            It is looked up as <name>.xml, then as a listed name with the
            same case, then ignoring case. False, with nothing changed, for a
            refused name and for a file that is missing, not a regular file,
            oversized, malformed, nested too deeply or holds no colour. */
        bool loadScheme (const juce::String& name);

        /** Whether loadScheme would take the named scheme now; changes nothing. */
        bool canLoadScheme (const juce::String& name) const;

        /** Replaces the box's items with the scheme names: item id = place in
            the list + 1; an empty name is left out and its id unused. */
        void fillComboBox (juce::ComboBox& box) const;

        /** How the store was filled, for tools that write a scheme back: the
            identifiers in the order of their first registration, and the
            Okhsl values of the colours last given in Okhsl. Nothing here
            reads them. */
        juce::StringArray colorOrder;
        std::map<juce::String, OkhslColor> okhslColors;

        /** Writes the schemes shipped inside the plug-in ("bright", "dark")
            into `schemeFolder` where a file of that name is missing, so that
            a user who installed only the bundles has them too. A file already
            there, the user's own edit perhaps, is never touched. Returns how
            many were written. */
        static int writeShippedSchemes (const juce::File& schemeFolder);

    private:
        /** Stores a colour, replacing any there, and lists a new identifier. */
        void storeColor (const juce::String& identifier, juce::uint32 argb);

        juce::Array<juce::File> findSchemeFiles() const;
        juce::File findSchemeFile (const juce::String& name) const;

        juce::File schemeFolder;
        std::map<juce::String, juce::uint32> colors;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ColorScheme)
    };
} // namespace hvk
