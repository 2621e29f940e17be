#pragma once

#include <cassert>
#include <cstddef>
#include <vector>

namespace hvk
{
    /** Delays one channel by a whole number of samples, in place, block by block.

        After every (re)start the line outputs silence until it has taken in
        `delay` samples, so nothing stored before the restart can reach the
        output: output sample t is input sample t - delay of the stream since
        the restart, and 0 before that. The ring is a power of two long so the
        audio path needs one mask per sample and no division.

        process() runs on the audio thread and never allocates; setDelay() may
        allocate unless reserve() has made room for the new delay beforehand. */
    template <typename SampleType>
    class DelayLine
    {
    public:
        /** Sets the delay in samples (not negative) and restarts the line.
            Setting the current delay again changes nothing. */
        void setDelay (int newDelay)
        {
            assert (newDelay >= 0);

            if (newDelay == delay)
                return;

            delay = newDelay;

            if (delay > 0)
            {
                const auto length = ringLengthFor (delay);
                mask = length - 1;
                ring.resize (static_cast<std::size_t> (length), SampleType (0));
            }
            else
            {
                mask = 0;
                ring.clear();
            }

            restart();
        }

        /** Makes room for delays up to maxDelay, so that a later setDelay within
            it does not allocate. Call outside the audio thread. */
        void reserve (int maxDelay)
        {
            if (maxDelay > 0)
                ring.reserve (static_cast<std::size_t> (ringLengthFor (maxDelay)));
        }

        /** Outputs silence again until the line has been filled once. */
        void restart() noexcept
        {
            fill = delay;
            writePos = 0;
        }

        /** Delays one channel's block in place. */
        void process (SampleType* samples, int numSamples) noexcept
        {
            if (delay == 0)
                return;

            const auto silent = fill < numSamples ? fill : numSamples;

            for (int i = 0; i < silent; ++i)
            {
                ring[static_cast<std::size_t> (writePos)] = samples[i];
                writePos = (writePos + 1) & mask;
                samples[i] = SampleType (0);
            }

            fill -= silent;

            for (int i = silent; i < numSamples; ++i)
            {
                const auto delayed = ring[static_cast<std::size_t> ((writePos - delay) & mask)];
                ring[static_cast<std::size_t> (writePos)] = samples[i];
                writePos = (writePos + 1) & mask;
                samples[i] = delayed;
            }
        }

        int getDelay() const noexcept { return delay; }

    private:
        /** The smallest power of two that is at least d (d > 0). */
        static int ringLengthFor (int d) noexcept
        {
            int length = 1;
            while (length < d)
                length <<= 1;
            return length;
        }

        int delay = 0;
        int mask = 0;
        int fill = 0;
        int writePos = 0;
        std::vector<SampleType> ring;
    };
} // namespace hvk
