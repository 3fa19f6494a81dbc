#pragma once
// <immintrin.h> for the engine files that hold AVX-512 code. GCC 12's AVX-512 intrinsics leave
// their "undefined" source vectors self-initialised, which -Wmaybe-uninitialized reports
// wherever they are inlined into code compiled for AVX-512 (GCC bug 105593, fixed in GCC 13);
// their results never depend on those vectors. Clang has no such warning, and with -Werror
// would refuse the unknown name, so only GCC is told.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop
#else
#include <immintrin.h>
#endif
