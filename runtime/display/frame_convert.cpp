// The producer's byte work: the shared reads of the display image and the
// palette conversion of indexed pixels.
#include "frames.h"

#include <immintrin.h>
#include <cstring>

#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_ignore_thread_begin();
extern "C" void __tsan_ignore_thread_end();
#endif

__attribute__((noinline)) bool screen_shared_access(void* to, const void* from, uint64_t bytes, bool compare) {
#if defined(__SANITIZE_THREAD__)
    // These reads race with the drawing by design. The race checker would
    // find, report and then suppress them again in every frame, which takes
    // it seconds a frame on a large screen: it is told not to look here.
    __tsan_ignore_thread_begin();
#endif
    const bool changed = compare ? memcmp(to, from, bytes) != 0 : (memcpy(to, from, bytes), true);
#if defined(__SANITIZE_THREAD__)
    __tsan_ignore_thread_end();
#endif
    return changed;
}

namespace {

void convert_scalar(uint32_t* out, const uint8_t* in, uint64_t count, const uint32_t* palette) {
    for (uint64_t i = 0; i < count; ++i) out[i] = palette[in[i]];
}

// Sixteen pixels at a time: the first 16 palette words split into four byte
// planes, each looked up with one shuffle, then woven back into words. Blocks
// with an index above 15 fall back to the plain look-up, so the result is
// always palette[index].
__attribute__((target("ssse3"))) void convert_ssse3(uint32_t* out, const uint8_t* in, uint64_t count,
                                                    const uint32_t* palette) {
    alignas(16) uint8_t planes[4][16];
    for (int i = 0; i < 16; ++i)
        for (int c = 0; c < 4; ++c) planes[c][i] = uint8_t(palette[i] >> (8 * c));
    const __m128i plane_b = _mm_load_si128(reinterpret_cast<const __m128i*>(planes[0]));
    const __m128i plane_g = _mm_load_si128(reinterpret_cast<const __m128i*>(planes[1]));
    const __m128i plane_r = _mm_load_si128(reinterpret_cast<const __m128i*>(planes[2]));
    const __m128i plane_a = _mm_load_si128(reinterpret_cast<const __m128i*>(planes[3]));
    const __m128i high_nibbles = _mm_set1_epi8(char(0xF0));
    const __m128i zero = _mm_setzero_si128();
    uint64_t i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(x, high_nibbles), zero)) != 0xFFFF) {
            convert_scalar(out + i, in + i, 16, palette);
            continue;
        }
        const __m128i b = _mm_shuffle_epi8(plane_b, x);
        const __m128i g = _mm_shuffle_epi8(plane_g, x);
        const __m128i r = _mm_shuffle_epi8(plane_r, x);
        const __m128i a = _mm_shuffle_epi8(plane_a, x);
        const __m128i bg_lo = _mm_unpacklo_epi8(b, g), bg_hi = _mm_unpackhi_epi8(b, g);
        const __m128i ra_lo = _mm_unpacklo_epi8(r, a), ra_hi = _mm_unpackhi_epi8(r, a);
        __m128i* o = reinterpret_cast<__m128i*>(out + i);
        _mm_storeu_si128(o + 0, _mm_unpacklo_epi16(bg_lo, ra_lo));
        _mm_storeu_si128(o + 1, _mm_unpackhi_epi16(bg_lo, ra_lo));
        _mm_storeu_si128(o + 2, _mm_unpacklo_epi16(bg_hi, ra_hi));
        _mm_storeu_si128(o + 3, _mm_unpackhi_epi16(bg_hi, ra_hi));
    }
    convert_scalar(out + i, in + i, count - i, palette);
}

// Eight pixels at a time: indexes widened to words pick from the two halves
// of the first 16 palette words, bit 3 choosing the half.
__attribute__((target("avx2"))) void convert_avx2(uint32_t* out, const uint8_t* in, uint64_t count,
                                                  const uint32_t* palette) {
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(palette));
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(palette + 8));
    uint64_t i = 0;
    for (; i + 8 <= count; i += 8) {
        uint64_t bytes;
        memcpy(&bytes, in + i, 8);
        if (bytes & 0xF0F0F0F0F0F0F0F0ull) {
            convert_scalar(out + i, in + i, 8, palette);
            continue;
        }
        const __m256i index = _mm256_cvtepu8_epi32(_mm_cvtsi64_si128(int64_t(bytes)));
        const __m256 pick_high = _mm256_castsi256_ps(_mm256_slli_epi32(index, 28));
        const __m256 a = _mm256_castsi256_ps(_mm256_permutevar8x32_epi32(low, index));
        const __m256 b = _mm256_castsi256_ps(_mm256_permutevar8x32_epi32(high, index));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                            _mm256_castps_si256(_mm256_blendv_ps(a, b, pick_high)));
    }
    convert_scalar(out + i, in + i, count - i, palette);
}

// Sixteen pixels at a time: one register holds the 16 palette words.
__attribute__((target("avx512f"))) void convert_avx512(uint32_t* out, const uint8_t* in, uint64_t count,
                                                       const uint32_t* palette) {
    const __m512i table = _mm512_loadu_si512(palette);
    const __m128i high_nibbles = _mm_set1_epi8(char(0xF0));
    uint64_t i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        if (!_mm_testz_si128(x, high_nibbles)) {
            convert_scalar(out + i, in + i, 16, palette);
            continue;
        }
        // The zero-masked forms: the plain ones start from an undefined register,
        // which the compiler takes for an uninitialised read.
        const __m512i index = _mm512_maskz_cvtepu8_epi32(0xFFFF, x);
        _mm512_storeu_si512(out + i, _mm512_maskz_permutexvar_epi32(0xFFFF, index, table));
    }
    convert_scalar(out + i, in + i, count - i, palette);
}

struct Variant {
    const char* name;
    ConvertFunction function;
    bool supported;
};

const Variant variants[] = {
    {"avx512", convert_avx512, __builtin_cpu_supports("avx512f") != 0},
    {"avx2", convert_avx2, __builtin_cpu_supports("avx2") != 0},
    {"ssse3", convert_ssse3, __builtin_cpu_supports("ssse3") != 0},
    {"scalar", convert_scalar, true},
};

ConvertFunction best_variant() {
    for (const Variant& v : variants)
        if (v.supported) return v.function;
    return convert_scalar;
}

const ConvertFunction convert = best_variant();

}  // namespace

void frame_convert_indexed(uint32_t* out, const uint8_t* in, uint64_t count, const uint32_t* palette) {
    convert(out, in, count, palette);
}

const char* frame_convert_variant(int i, ConvertFunction& function) {
    int seen = 0;
    for (const Variant& v : variants) {
        if (!v.supported) continue;
        if (seen++ == i) {
            function = v.function;
            return v.name;
        }
    }
    return nullptr;
}
