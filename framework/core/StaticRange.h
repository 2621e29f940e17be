#pragma once

#include <mutex>
#include <new>

namespace hvk
{
    /** A process-wide range that is safe to use from any unit's static
        initialiser.

        Ranges hold strings, vectors and functions, so they cannot be built by
        constant initialisation; a plain global range could still be unbuilt
        when another unit's load-time code (a product range table, a parameter
        list) reads it. This holder is constant-initialised (it stores only
        the builder) and builds its range on first use, whichever unit comes
        first. The range is never destroyed, so it also stays valid in other
        units' static destructors.

        Reading it after the first use costs one atomic load and allocates
        nothing, so audio code may map values through it freely. */
    template <typename RangeType>
    class StaticRange
    {
    public:
        using Builder = RangeType (*)();

        constexpr explicit StaticRange (Builder rangeBuilder) noexcept
            : builder (rangeBuilder) {}

        StaticRange (const StaticRange&) = delete;
        StaticRange& operator= (const StaticRange&) = delete;

        /** The range; built on the first call from any thread. */
        RangeType& get() const
        {
            std::call_once (built, [this] { new (storage) RangeType (builder()); });
            return *std::launder (reinterpret_cast<RangeType*> (storage));
        }

        operator RangeType&() const { return get(); }
        operator RangeType*() const { return &get(); }
        RangeType* operator->() const { return &get(); }

        /** The range's address, so that `&hvk::pr::onOff` reads as it would for
            a plain global range (std::addressof still gives the holder's). */
        RangeType* operator&() const { return &get(); }

    private:
        Builder builder;
        mutable std::once_flag built;
        alignas (RangeType) mutable unsigned char storage[sizeof (RangeType)] {};
    };
} // namespace hvk
