#pragma once

#include "dsp/AlignedBuffer.h"
#include "dsp/RealFFT.h"
#include "dsp/SplitComplexBuffer.h"

#include <memory>
#include <vector>

namespace hvk
{
    /** Uniformly partitioned FFT convolution of one channel of floats with a
        long FIR filter: partitions of B samples, FFT size 2B, and a ring of the
        spectra of the last P input blocks.

        Plain mode (processBuffered) transforms whole blocks only, so its output
        is the convolution delayed by B samples. Low-latency mode
        (processLowLatency) transforms the partly filled block again at each
        call, so its output is the convolution with no added delay, at the cost
        of one FFT pair per call. The mode is fixed at construction; callers
        use the process function that matches it (the other one passes the
        call on to it).

        prepare(), setImpulseResponse() and reset() allocate or plan and belong
        outside the audio thread (setImpulseResponse() only transforms, without
        allocating, and may run on the render thread between blocks). clear()
        and the process functions run on the render thread: noexcept, no
        allocation, no locks. */
    class FastConv
    {
    public:
        /** The smallest partition B. Tiny or zero block requests would
            otherwise make thousands of partitions (a cost per sample close to
            direct convolution) or none at all; the low-latency output does not
            depend on B. */
        static constexpr int minimumPartitionSize = 64;

        /** The largest partition B, far above any host block. */
        static constexpr int maximumPartitionSize = 1 << 16;

        /** lowLatency: true for processLowLatency, false for processBuffered. */
        explicit FastConv (bool lowLatency);
        virtual ~FastConv();

        FastConv (const FastConv&) = delete;
        FastConv& operator= (const FastConv&) = delete;

        /** Sizes everything for blocks of about blockRequest samples (B is the
            smallest power of two at least blockRequest, and at least
            minimumPartitionSize) and transforms the impulse response (irLength
            samples, read now and not kept). startPosition (0..B-1, normally 0)
            is where in its block the first input sample lands after a clear().
            Returns true when the convolver has partitions, false for an empty
            impulse response (the output is then silence). */
        bool prepare (int blockRequest, const float* ir, int irLength, int startPosition = 0);

        /** Replaces the filter by one of the prepared length (irLength samples).
            The input history is kept: the new filter also applies to the
            blocks already heard. Returns false, changing nothing, when the
            length differs from the prepared one or nothing is prepared. */
        bool setImpulseResponse (const float* ir, int irLength) noexcept;

        /** Gives this convolver the filter spectra of another one prepared with
            the same sizes (so both filter with the same FIR). Returns false,
            changing nothing, when the sizes differ. */
        bool copyImpulseResponseFrom (const FastConv& other) noexcept;

        /** Makes this convolver filter with the spectra of `source` instead of
            holding its own copy, from its next prepare on, whenever `source` is
            then prepared with the same sizes (prepare `source` first): two
            channels of one equaliser hold their FIR's spectra once. `source`
            must outlive this convolver; setImpulseResponse then refuses, and
            copyImpulseResponseFrom (source) only notes that the filter changed.
            Null holds a copy again. Prepare time. */
        void shareImpulseResponseOf (FastConv* source) noexcept { filterSource = source; }

        /** Silences the input history; the filter is kept. */
        void clear() noexcept;

        /** Frees the FFT and all partition spectra; the output is silence until
            the next prepare(). */
        void reset();

        /** Low-latency mode: out[i] is the convolution of the input stream with
            the filter at the same sample. in and out may be the same buffer. */
        void processLowLatency (const float* in, float* out, int count) noexcept;

        /** Low-latency mode: does now the larger part of the work that the
            next completed partition would do (the share of every block heard
            before the one being filled), so that the call completing it only
            adds the newest block's share. For the block before one that must
            stay light. Changes no output; a clear or a new filter in between
            drops the work done. Render thread. */
        void prepareNextCompletion() noexcept;

        /** Plain mode: the same convolution delayed by getPartitionSize()
            samples. in and out may be the same buffer. */
        void processBuffered (const float* in, float* out, int count) noexcept;

        bool isLowLatency() const noexcept { return lowLatency != 0; }
        int getPartitionSize() const noexcept { return partitionSize; }
        int getFftSize() const noexcept { return fftSize; }
        int getNumPartitions() const noexcept { return numPartitions; }
        int getImpulseLength() const noexcept { return irLength; }

        /** Samples of delay the mode adds to the filter's own: B in plain mode, 0 in low-latency mode. */
        int getLatency() const noexcept { return lowLatency != 0 ? 0 : partitionSize; }

    private:
        void allocate (int blockRequest, int startPosition);
        void transformImpulse (const float* ir) noexcept;
        void transformInputBlock() noexcept;
        void completeBlock() noexcept;
        int olderBlock (int age) const noexcept;

        std::unique_ptr<RealFFT> fft;
        int irLength = 0;
        int partitionSize = 0;
        int fftSize = 0;
        int numPartitions = 0;
        int numBins = 0;
        int initialPosition = 0;
        int lowLatency = 0;
        AlignedBuffer input;
        AlignedBuffer output;
        SplitComplexBuffer accumulator;
        std::vector<SplitComplexBuffer> inputSpectra;
        int current = 0;
        int position = 0;
        AlignedBuffer scratch;
        std::vector<SplitComplexBuffer> irSpectra;
        FastConv* filterSource = nullptr;                     ///< only read from
        std::vector<SplitComplexBuffer>* filter = &irSpectra; ///< irSpectra, or those of filterSource
        std::unique_ptr<SplitComplexBuffer> tail;
        AlignedBuffer overlap;

        /** Low-latency mode: the older blocks' share of the next tail, made
            ahead by prepareNextCompletion, and whether it is ready. */
        std::unique_ptr<SplitComplexBuffer> nextTail;
        bool nextTailReady = false;
    };
} // namespace hvk
