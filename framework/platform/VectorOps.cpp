/*
 * Holds the two complex multiply-accumulate loops; HVK_VECTOR_CLONES builds each for AVX2 and for
 * the baseline.
 */
#include "platform/VectorOps.h"
#include "platform/VectorClones.h"

// The convolver spends most of its time in these two loops.
namespace hvk::vec
{
    HVK_VECTOR_CLONES
    void complexMultiplyAdd (SplitComplex a, SplitComplex b, SplitComplex out, int n) noexcept
    {
        // The __restrict pointers promise the compiler that no array overlaps another, so it can
        // vectorise without overlap checks.
        const float* __restrict ar = a.realp;
        const float* __restrict ai = a.imagp;
        const float* __restrict br = b.realp;
        const float* __restrict bi = b.imagp;
        float* __restrict outr = out.realp;
        float* __restrict outi = out.imagp;

        for (int i = 0; i < n; ++i)
        {
            outr[i] += ar[i] * br[i] - ai[i] * bi[i];
            outi[i] += ar[i] * bi[i] + ai[i] * br[i];
        }
    }

    HVK_VECTOR_CLONES
    void complexMultiplyAddTo (SplitComplex a, SplitComplex b, SplitComplex c, SplitComplex out, int n) noexcept
    {
        const float* ar = a.realp;
        const float* ai = a.imagp;
        const float* br = b.realp;
        const float* bi = b.imagp;

        for (int i = 0; i < n; ++i)
        {
            // Both parts are computed before either is stored, which lets out be c. With a = 1+2i,
            // b = 3+4i and c = 0, out becomes -5+10i.
            const auto re = c.realp[i] + ar[i] * br[i] - ai[i] * bi[i];
            const auto im = c.imagp[i] + ar[i] * bi[i] + ai[i] * br[i];
            out.realp[i] = re;
            out.imagp[i] = im;
        }
    }
} // namespace hvk::vec
