// The vector registers' upper halves cleared after a call into ISA-L.
//
// ISA-L's AVX-512 code (its deflate, its inflate, its CRC) returns with the
// upper halves of the vector registers still in use, and every SSE
// instruction that runs after it on the same thread then pays for it: zlib's
// level 1 and this program's own scalar double code ran 1.8 to 2.4 times
// slower. Clearing them (vzeroupper, where the processor has AVX) costs a
// few cycles; call it right after each ISA-L call, on the thread that made it:
//   const int status = isal_inflate(&state);
//   clearUpperVectors();
#pragma once

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define RATEDESK_CLEARS_UPPER_VECTORS 1
#endif

namespace ratedesk {

#ifdef RATEDESK_CLEARS_UPPER_VECTORS
__attribute__((target("avx"))) inline void zeroUpperVectors() { _mm256_zeroupper(); }
inline void clearUpperVectors() {
  static const bool hasAvx = __builtin_cpu_supports("avx");
  if (hasAvx) zeroUpperVectors();
}
#else
inline void clearUpperVectors() {}
#endif

}  // namespace ratedesk
