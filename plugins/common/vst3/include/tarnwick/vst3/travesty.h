#pragma once

// The VST3 interfaces as the travesty headers declare them, with their C++
// table layouts: a table starts with funknown's three functions, then the
// interface's own (after plugin_base's two where the interface derives from it).

#include <travesty/audio_processor.h>
#include <travesty/base.h>
#include <travesty/bstream.h>
#include <travesty/component.h>
#include <travesty/edit_controller.h>
#include <travesty/factory.h>
#include <travesty/view.h>
