// hvk::FastConv in low-latency mode with a 4096-tap filter, as the equaliser
// runs it: partitions requested at half the host block. Each iteration filters
// one second of 48 kHz audio in host-sized calls, so the time per iteration is
// the CPU time per second of audio.
#include "dsp/FastConv.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

namespace
{
    constexpr int sampleRate = 48000;
    constexpr int taps = 4096;

    std::vector<float> randomSignal (int length, unsigned seed)
    {
        std::mt19937 rng (seed);
        std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
        std::vector<float> v ((size_t) length);
        for (auto& s : v)
            s = dist (rng);
        return v;
    }

    void runOneSecond (benchmark::State& state, hvk::FastConv& conv, int hostBlock)
    {
        auto audio = randomSignal (sampleRate, 2);

        for (auto _ : state)
        {
            for (int start = 0; start < sampleRate; start += hostBlock)
            {
                const auto n = std::min (hostBlock, sampleRate - start);
                conv.processLowLatency (audio.data() + start, audio.data() + start, n);
            }

            benchmark::DoNotOptimize (audio.data());
            benchmark::ClobberMemory();
        }

        state.counters["partition"] = conv.getPartitionSize();
    }

    void FastConv_LowLatency4096Taps (benchmark::State& state)
    {
        const auto hostBlock = (int) state.range (0);
        const auto ir = randomSignal (taps, 1);

        hvk::FastConv conv (true);
        conv.prepare (hostBlock / 2, ir.data(), taps, 0);
        runOneSecond (state, conv, hostBlock);
    }

    /** The fastest repetition: on a shared machine the least disturbed one. */
    double fastest (const std::vector<double>& times)
    {
        return *std::min_element (times.begin(), times.end());
    }
} // namespace

BENCHMARK (FastConv_LowLatency4096Taps)
    ->ArgName ("hostBlock")
    ->Arg (1)
    ->Arg (16)
    ->Arg (64)
    ->Arg (512)
    ->Arg (1024)
    ->Unit (benchmark::kMillisecond)
    ->ComputeStatistics ("min", fastest);
