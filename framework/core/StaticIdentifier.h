#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <mutex>
#include <new>

namespace hvk
{
    /** A process-wide tree key that is safe to use from any unit's static
        initialiser.

        C++ initialises globals of different units in no fixed order, so a
        plain global juce::Identifier may still be empty when another unit's
        load-time code (a global range, a product key table) reads it. This
        key is constant-initialised (its constructor is constexpr and stores
        only the text) and creates its pooled juce::Identifier on first use,
        whichever unit comes first. The identifier is never destroyed, so it
        also stays valid in other units' static destructors.

        Reading it after the first use costs one atomic load; it does not
        allocate, so audio code may read keys freely. */
    class StaticIdentifier
    {
    public:
        constexpr explicit StaticIdentifier (const char* keyText) noexcept
            : text (keyText) {}

        StaticIdentifier (const StaticIdentifier&) = delete;
        StaticIdentifier& operator= (const StaticIdentifier&) = delete;

        /** The pooled identifier; created on the first call from any thread. */
        const juce::Identifier& get() const
        {
            std::call_once (created, [this] { new (storage) juce::Identifier (text); });
            return *std::launder (reinterpret_cast<const juce::Identifier*> (storage));
        }

        operator const juce::Identifier&() const { return get(); }

        /** The key's text, available without creating the identifier. */
        const char* getText() const noexcept { return text; }

        bool operator== (const juce::Identifier& other) const { return get() == other; }
        bool operator!= (const juce::Identifier& other) const { return get() != other; }

    private:
        const char* text;
        mutable std::once_flag created;
        alignas (juce::Identifier) mutable unsigned char storage[sizeof (juce::Identifier)] {};
    };

    inline bool operator== (const juce::Identifier& a, const StaticIdentifier& b) { return b == a; }
    inline bool operator!= (const juce::Identifier& a, const StaticIdentifier& b) { return b != a; }
} // namespace hvk
