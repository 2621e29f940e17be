#pragma once

#include <algorithm>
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

        /** Frees the ring: the line then has no delay until the next setDelay.
            Call outside the audio thread. */
        void release()
        {
            delay = 0;
            mask = 0;
            std::vector<SampleType>().swap (ring);
            restart();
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

            // Runs that wrap neither the write nor the read position, so that
            // each inner loop is plain and vectorises.
            const auto length = mask + 1;
            const auto silent = fill < numSamples ? fill : numSamples;
            fill -= silent;

            for (int i = 0; i < silent;)
            {
                const auto run = std::min (silent - i, length - writePos);
                std::copy (samples + i, samples + i + run, ring.data() + writePos);
                std::fill (samples + i, samples + i + run, SampleType (0));
                writePos = (writePos + run) & mask;
                i += run;
            }

            for (int i = silent; i < numSamples;)
            {
                const auto readPos = (writePos - delay) & mask;
                const auto run = std::min ({ numSamples - i, length - writePos, length - readPos });
                auto* in = ring.data() + writePos;
                const auto* out = ring.data() + readPos;

                // In order: with a delay shorter than the run, a sample written
                // early in the run is read again later in it, as it must be.
                for (int k = 0; k < run; ++k)
                {
                    const auto delayed = out[k];
                    in[k] = samples[i + k];
                    samples[i + k] = delayed;
                }

                writePos = (writePos + run) & mask;
                i += run;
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
