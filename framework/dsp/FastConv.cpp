/*
 * Convolves a signal with a long impulse response by splitting it into equal partitions that are
 * multiplied in the frequency domain. Each completed input block's spectrum goes into a ring, and
 * the filter's spectra are either owned or borrowed from another convolver of the same geometry.
 * Low-latency mode re-transforms the partly filled block on every call and adds a precomputed tail
 * from older blocks, so output has no block delay. Buffered mode transforms only full blocks and
 * plays them one partition late. prepare must run first: it allocates, transforms the response and
 * clears the state before any processing or response update.
 */
#include "dsp/FastConv.h"

#include "platform/VectorOps.h"

#include <algorithm>
#include <cstring>

namespace hvk
{
    namespace
    {
        // Doubles from minimumPartitionSize until the request or maximumPartitionSize is reached.
        // For example, a request of 300 gives 512 when the minimum is at most 256 and the maximum
        // at least 512.
        int partitionSizeFor (int blockRequest) noexcept
        {
            int size = FastConv::minimumPartitionSize;

            while (size < blockRequest && size < FastConv::maximumPartitionSize)
                size <<= 1;

            return size;
        }

        void copySamples (const float* from, float* to, int count) noexcept
        {
            // memmove rather than memcpy, so overlapping ranges still copy correctly.
            std::memmove (to, from, sizeof (float) * static_cast<size_t> (count));
        }
    } // namespace

    // Only low-latency mode gets the tail spectra; buffered mode uses the output buffer sized in
    // allocate instead.
    FastConv::FastConv (bool isLowLatencyMode)
        : lowLatency (isLowLatencyMode ? 1 : 0)
    {
        if (lowLatency != 0)
        {
            tail = std::make_unique<SplitComplexBuffer>();
            nextTail = std::make_unique<SplitComplexBuffer>();
        }
    }

    FastConv::~FastConv()
    {
        reset();
    }

    bool FastConv::prepare (int blockRequest, const float* ir, int newIrLength, int startPosition)
    {
        // Any earlier allocation goes first. A null response or a length of 0 or less leaves
        // numPartitions at 0, and processing then writes silence.
        reset();
        irLength = ir != nullptr ? std::max (newIrLength, 0) : 0;

        if (irLength == 0)
            return false;

        try
        {
            allocate (blockRequest, startPosition);
        }
        catch (...)
        {
            // Half-sized buffers must never reach the process calls.
            reset();
            throw;
        }

        // A convolver that borrows another's spectra transforms nothing of its own.
        if (filter == &irSpectra)
            transformImpulse (ir);

        clear();
        return true;
    }

    void FastConv::allocate (int blockRequest, int startPosition)
    {
        partitionSize = partitionSizeFor (blockRequest);
        // The FFT is twice the partition, so a partition times a partition of the response fits
        // without wrap-around.
        fftSize = 2 * partitionSize;
        // In integers: a float quotient can drop the last partition of a very long response.
        numPartitions = (irLength + partitionSize - 1) / partitionSize;
        numBins = partitionSize + 1;
        // Processing starts this many samples into the first block.
        initialPosition = std::clamp (startPosition, 0, partitionSize - 1);

        fft = std::make_unique<RealFFT> (fftSize);
        scratch.setSize (fftSize);

        inputSpectra.resize ((size_t) numPartitions);
        // Borrowing needs equal partition count, bin count and response length; the own spectra
        // are then emptied.
        const auto sharing = filterSource != nullptr && filterSource != this && filterSource->numPartitions == numPartitions
                             && filterSource->numBins == numBins && filterSource->irLength == irLength;
        filter = sharing ? &filterSource->irSpectra : &irSpectra;
        irSpectra.resize (sharing ? 0 : (size_t) numPartitions);

        for (int p = 0; p < numPartitions; ++p)
        {
            inputSpectra[(size_t) p].setSize (numBins);

            if (! sharing)
                irSpectra[(size_t) p].setSize (numBins);
        }

        if (tail != nullptr)
        {
            tail->setSize (numBins);
            nextTail->setSize (numBins);
        }
        else
        {
            output.setSize (partitionSize);
        }

        accumulator.setSize (numBins);
        overlap.setSize (partitionSize);
        input.setSize (fftSize);
    }

    bool FastConv::setImpulseResponse (const float* ir, int newIrLength) noexcept
    {
        // A different length or a borrowed filter needs a new prepare instead.
        if (numPartitions == 0 || ir == nullptr || newIrLength != irLength || filter != &irSpectra)
            return false;

        transformImpulse (ir);
        // A prepared tail was built from the old spectra and must not be used.
        nextTailReady = false;
        return true;
    }

    bool FastConv::copyImpulseResponseFrom (const FastConv& other) noexcept
    {
        if (numPartitions == 0 || other.numPartitions != numPartitions || other.partitionSize != partitionSize)
            return false;

        // Already reading the other's spectra, so only the prepared tail is dropped.
        if (filter == &other.irSpectra)
        {
            nextTailReady = false;
            return true;
        }

        if (filter != &irSpectra)
            return false;

        for (int p = 0; p < numPartitions; ++p)
            irSpectra[(size_t) p].copyFrom (other.irSpectra[(size_t) p]);

        nextTailReady = false;
        return true;
    }

    void FastConv::transformImpulse (const float* ir) noexcept
    {
        for (int p = 0; p < numPartitions; ++p)
        {
            const auto start = p * partitionSize;
            // The last partition may be shorter; the rest of the FFT input is zero-padded.
            const auto length = std::min (partitionSize, irLength - start);

            copySamples (ir + start, scratch.getData(), length);
            vec::clear (scratch.getData() + length, fftSize - length);
            fft->forwardToBins (scratch.getData(), irSpectra[(size_t) p]);
        }
    }

    void FastConv::clear() noexcept
    {
        current = 0;
        position = initialPosition;
        nextTailReady = false;

        input.clear();
        accumulator.clear();
        overlap.clear();

        for (auto& spectrum : inputSpectra)
            spectrum.clear();

        if (tail != nullptr)
            tail->clear();
        else
            output.clear();
    }

    void FastConv::reset()
    {
        fft.reset();
        inputSpectra.clear();
        irSpectra.clear();
        filter = &irSpectra;
        partitionSize = 0;
        fftSize = 0;
        numPartitions = 0;
        numBins = 0;
        current = 0;
        position = 0;
        nextTailReady = false;
    }

    // current moves down one slot per completed block, so a block of a given age sits that many
    // slots above it. For example, with 8 partitions, current 6 and age 3, that is slot 1.
    int FastConv::olderBlock (int age) const noexcept
    {
        return (current + age) % numPartitions;
    }

    void FastConv::transformInputBlock() noexcept
    {
        fft->forwardToBins (input.getData(), inputSpectra[(size_t) current]);
    }

    void FastConv::processLowLatency (const float* in, float* out, int count) noexcept
    {
        if (lowLatency == 0)
        {
            // The buffers of the other mode do not exist: follow the constructed mode.
            processBuffered (in, out, count);
            return;
        }

        if (numPartitions == 0)
        {
            vec::clear (out, std::max (count, 0));
            return;
        }

        // Scales each inverse transform's output by 1 / fftSize.
        const auto gain = 1.0f / (float) fftSize;

        while (count > 0)
        {
            // Takes no more than what remains of the current partition, so a block completes
            // exactly at its end.
            const auto n = std::min (partitionSize - position, count);
            const auto start = position;

            copySamples (in, input.getData() + position, n);
            position += n;

            // The block so far, zero-padded, joins the older blocks' share.
            transformInputBlock();
            // The whole partial block is transformed again on every call and multiplied by
            // partition 0, then added to the tail of older blocks. The cost is one transform pair
            // per call, whatever n is.
            vec::complexMultiplyAddTo (inputSpectra[(size_t) current].getSplit(), (*filter)[0].getSplit(),
                                       tail->getSplit(), accumulator.getSplit(), numBins);
            fft->inverseFromBins (accumulator, scratch.getData());

            // The new samples come from their place in the inverse plus the overlap left by the
            // previous block's second half.
            for (int k = 0; k < n; ++k)
                out[k] = (scratch[start + k] + overlap[start + k]) * gain;

            if (position == partitionSize)
                completeBlock();

            in += n;
            out += n;
            count -= n;
        }
    }

    void FastConv::completeBlock() noexcept
    {
        // The next block starts from zeros. The second half of the last inverse becomes the
        // overlap, and the completed block becomes age 1.
        vec::clear (input.getData(), partitionSize);
        copySamples (scratch.getData() + partitionSize, overlap.getData(), partitionSize);
        current = current == 0 ? numPartitions - 1 : current - 1;
        position = 0;

        // What the blocks heard so far add to the next block, done once per
        // block so that each call only pays for the newest partition.
        if (nextTailReady)
        {
            // The older blocks' share was made ahead: only the block just completed remains.
            nextTailReady = false;
            // The prepared tail already holds ages 2 and up; only the block just completed, with
            // partition 1, is added.
            vec::complexMultiplyAddTo ((*filter)[1].getSplit(), inputSpectra[(size_t) olderBlock (1)].getSplit(),
                                       nextTail->getSplit(), tail->getSplit(), numBins);
            return;
        }

        // Without a prepared tail, every older block from age 1 to numPartitions - 1 is summed
        // here, which is the heavy path.
        tail->clear();
        for (int age = 1; age < numPartitions; ++age)
            vec::complexMultiplyAdd ((*filter)[(size_t) age].getSplit(), inputSpectra[(size_t) olderBlock (age)].getSplit(),
                                     tail->getSplit(), numBins);
    }

    void FastConv::prepareNextCompletion() noexcept
    {
        // Needs at least two partitions; a tail that is already prepared is kept.
        if (lowLatency == 0 || numPartitions < 2 || nextTailReady)
            return;

        // After the next completion `current` is one slot lower, so the
        // blocks complete now sit one age further back than they do now.
        nextTail->clear();
        for (int age = 1; age + 1 < numPartitions; ++age)
            vec::complexMultiplyAdd ((*filter)[(size_t) age + 1].getSplit(), inputSpectra[(size_t) olderBlock (age)].getSplit(),
                                     nextTail->getSplit(), numBins);

        // The flag is cleared by completeBlock, clear, reset and any response change.
        nextTailReady = true;
    }

    // Output lags input by one partition: each full block is computed at once, then read out while
    // the next one fills.
    void FastConv::processBuffered (const float* in, float* out, int count) noexcept
    {
        if (lowLatency != 0)
        {
            processLowLatency (in, out, count);
            return;
        }

        if (numPartitions == 0)
        {
            vec::clear (out, std::max (count, 0));
            return;
        }

        const auto gain = 1.0f / (float) fftSize;

        while (count > 0)
        {
            const auto n = std::min (partitionSize - position, count);

            copySamples (in, input.getData() + position, n);
            // Until the first block completes, this reads the zeros that clear left.
            copySamples (output.getData() + position, out, n);
            position += n;

            if (position == partitionSize)
            {
                transformInputBlock();

                accumulator.clear();
                // Each completed block sums all ages, the newest included, with no separate tail.
                for (int age = 0; age < numPartitions; ++age)
                    vec::complexMultiplyAdd ((*filter)[(size_t) age].getSplit(), inputSpectra[(size_t) olderBlock (age)].getSplit(),
                                             accumulator.getSplit(), numBins);

                fft->inverseFromBins (accumulator, scratch.getData());

                for (int k = 0; k < partitionSize; ++k)
                    output[k] = (scratch[k] + overlap[k]) * gain;

                // The second half of the inverse carries into the next block, and the ring moves
                // one slot down, as in completeBlock.
                copySamples (scratch.getData() + partitionSize, overlap.getData(), partitionSize);
                current = current == 0 ? numPartitions - 1 : current - 1;
                position = 0;
            }

            in += n;
            out += n;
            count -= n;
        }
    }
} // namespace hvk
