// The target region of a vector unit: everything between
// MITES_VECTOR_TARGET_BEGIN("features") and MITES_VECTOR_TARGET_END is
// compiled for those instruction-set features, GCC's through its target
// pragma, clang's (the fuzz build) through a target attribute on every
// function, the kernel's inlined templates included. Each unit opens one
// region after its last ordinary include and closes it at its end; the caller
// checks the processor before it calls into the region. Internal to the
// vector units.
#pragma once

#define MITES_VECTOR_PRAGMA(text) _Pragma(#text)

#if defined(__clang__)
#define MITES_VECTOR_TARGET_BEGIN(features) \
  MITES_VECTOR_PRAGMA(clang attribute push(__attribute__((target(features))), apply_to = function))
#define MITES_VECTOR_TARGET_END MITES_VECTOR_PRAGMA(clang attribute pop)
#else
#define MITES_VECTOR_TARGET_BEGIN(features) \
  MITES_VECTOR_PRAGMA(GCC push_options) MITES_VECTOR_PRAGMA(GCC target(features))
#define MITES_VECTOR_TARGET_END MITES_VECTOR_PRAGMA(GCC pop_options)
#endif
