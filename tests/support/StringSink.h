#pragma once

// The tests' byte sink that keeps everything written to it lives beside the
// other sinks.
#include "platform/ByteSink.h"
