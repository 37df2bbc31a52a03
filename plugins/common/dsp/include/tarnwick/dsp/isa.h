#pragma once

// Which instruction set the DSP's widest loops run in: SSE2 (or NEON on
// AArch64), the baseline every processor of this build has, or AVX2 where the
// processor and the operating system have it. The widest is chosen when the
// library loads; tests choose each one the processor has in turn. Every
// choice gives the same bits: the loops do the same operations lane by lane.

namespace tarnwick::dsp {

enum class Isa { Baseline, Avx2 };

/// Whether this build holds the path and this processor runs it.
bool isa_available(Isa isa);
/// The path the loops run now.
Isa active_isa();
/// Runs the loops in `isa` from now on; false (and nothing changes) where it
/// is not available. Not while audio is processed: for tests and tools.
bool use_isa(Isa isa);
/// "SSE2", "NEON" or "AVX2".
const char* isa_name(Isa isa);

}  // namespace tarnwick::dsp
