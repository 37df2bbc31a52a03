#pragma once

// The saved state: an 8-byte little-endian length, then a compact JSON
// document with "version", "params" (tagged values by id) and "fields" (the
// editor size as a nested JSON text).

#include <string>
#include <string_view>

#include "ostrel/identity/identity.h"
#include "plugin_params.h"

namespace ostrel {

/// Whether a document carries the editor's size (a project) or not (a
/// preset: loading it leaves the editor as it is).
enum class EditorField { Saved, Omitted };

/// The JSON document for the current unmodulated values and editor size.
std::string write_state_document(const PluginParams& params,
                                 EditorField editor = EditorField::Saved);

/// Parses a document and, if it is valid, applies it to `params`. Returns false
/// and changes nothing for an invalid document.
bool load_state_document(std::string_view document, PluginParams& params);

/// Writes `text` as a JSON string with the standard escapes.
void append_json_string(std::string& out, std::string_view text);

}  // namespace ostrel
