// Eight pixels widened to doubles, two per SSE2 register, for the filters
// that sum several pixels' windows side by side. Every pixel type converts
// to double exactly, so a widened pixel is the value the scalar code sees.
#pragma once

namespace VOQ {
namespace detail {

// How far the filters may go beyond plain one-pixel-at-a-time code: 3 (the
// default, kSimdTop) allows AVX-512 where the processor has it, 2 AVX2,
// 1 SSE2 only, 0 none. The results are the same at every level; tests lower
// it to prove that.
constexpr int kSimdTop = 3;
inline int& SimdLevel()
{
    static int level = kSimdTop;
    return level;
}
inline bool UseAvx2()
{
#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
    static const bool has = __builtin_cpu_supports("avx2");
    return has && SimdLevel() >= 2;
#else
    return false;
#endif
}
inline bool UseAvx512()
{
#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
    static const bool has = __builtin_cpu_supports("avx512f");
    return has && SimdLevel() >= 3;
#else
    return false;
#endif
}

} // namespace detail
} // namespace VOQ

#if defined(__SSE2__)
#include <emmintrin.h>

namespace VOQ {
namespace detail {

inline void Load8(const double* p, __m128d* v)
{
    v[0] = _mm_loadu_pd(p);
    v[1] = _mm_loadu_pd(p + 2);
    v[2] = _mm_loadu_pd(p + 4);
    v[3] = _mm_loadu_pd(p + 6);
}

inline void Load8(const float* p, __m128d* v)
{
    const __m128 a = _mm_loadu_ps(p), b = _mm_loadu_ps(p + 4);
    v[0] = _mm_cvtps_pd(a);
    v[1] = _mm_cvtps_pd(_mm_movehl_ps(a, a));
    v[2] = _mm_cvtps_pd(b);
    v[3] = _mm_cvtps_pd(_mm_movehl_ps(b, b));
}

inline void Load8(const int* p, __m128d* v)
{
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 4));
    v[0] = _mm_cvtepi32_pd(a);
    v[1] = _mm_cvtepi32_pd(_mm_shuffle_epi32(a, 0xEE));
    v[2] = _mm_cvtepi32_pd(b);
    v[3] = _mm_cvtepi32_pd(_mm_shuffle_epi32(b, 0xEE));
}

inline void Load8(const unsigned char* p, __m128d* v)
{
    const __m128i z = _mm_setzero_si128();
    const __m128i b = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), z);
    const __m128i lo = _mm_unpacklo_epi16(b, z), hi = _mm_unpackhi_epi16(b, z);
    v[0] = _mm_cvtepi32_pd(lo);
    v[1] = _mm_cvtepi32_pd(_mm_shuffle_epi32(lo, 0xEE));
    v[2] = _mm_cvtepi32_pd(hi);
    v[3] = _mm_cvtepi32_pd(_mm_shuffle_epi32(hi, 0xEE));
}

// Two pixels widened to doubles.
inline __m128d Load2(const double* p) { return _mm_loadu_pd(p); }
inline __m128d Load2(const float* p)
{
    return _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))));
}
inline __m128d Load2(const int* p)
{
    return _mm_cvtepi32_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
}
inline __m128d Load2(const unsigned char* p)
{
    return _mm_set_pd(static_cast<double>(p[1]), static_cast<double>(p[0]));
}

} // namespace detail
} // namespace VOQ
#endif

#if defined(__x86_64__) && defined(__GNUC__)
#include <cstring>
#include <immintrin.h>

namespace VOQ {
namespace detail {

// Four pixels widened to doubles in one AVX2 register; only for code that
// runs after UseAvx2().
#define VOQ_AVX2_FN __attribute__((target("avx2"))) inline
VOQ_AVX2_FN __m256d Load4Avx2(const double* p) { return _mm256_loadu_pd(p); }
VOQ_AVX2_FN __m256d Load4Avx2(const float* p) { return _mm256_cvtps_pd(_mm_loadu_ps(p)); }
VOQ_AVX2_FN __m256d Load4Avx2(const int* p)
{
    return _mm256_cvtepi32_pd(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}
VOQ_AVX2_FN __m256d Load4Avx2(const unsigned char* p)
{
    int four;
    std::memcpy(&four, p, sizeof four);
    return _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(four)));
}
#undef VOQ_AVX2_FN

// Eight pixels widened to doubles in one AVX-512 register; only for code
// that runs after UseAvx512().
#define VOQ_AVX512_FN __attribute__((target("avx512f"))) inline
// (The zero-masked conversions are the plain ones; they spare GCC 12 a false
// warning about the undefined register the plain ones start from.)
VOQ_AVX512_FN __m512d Load8Avx512(const double* p) { return _mm512_loadu_pd(p); }
VOQ_AVX512_FN __m512d Load8Avx512(const float* p) { return _mm512_maskz_cvtps_pd(0xFF, _mm256_loadu_ps(p)); }
VOQ_AVX512_FN __m512d Load8Avx512(const int* p)
{
    return _mm512_maskz_cvtepi32_pd(0xFF, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)));
}
VOQ_AVX512_FN __m512d Load8Avx512(const unsigned char* p)
{
    return _mm512_maskz_cvtepi32_pd(
        0xFF, _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))));
}
#undef VOQ_AVX512_FN

} // namespace detail
} // namespace VOQ
#endif
