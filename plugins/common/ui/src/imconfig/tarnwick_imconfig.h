#pragma once

// Dear ImGui configuration for the plug-in family's editors.

// The editors use only the current API.
#define IMGUI_DISABLE_OBSOLETE_FUNCTIONS
// No demo window, no settings file: nothing is read or written at run time.
#define IMGUI_DISABLE_DEMO_WINDOWS
#define IMGUI_DISABLE_METRICS_WINDOW
// 32-bit indices: meshes never run out of index space.
#define ImDrawIdx unsigned int
// Exact reciprocal square roots for line normals, not SSE's estimate (whose
// bits differ between processor makers): the same vertices on every processor.
#define IMGUI_DISABLE_SSE
