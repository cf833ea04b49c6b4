#include "DrawWave.h"

namespace kelvorin {

void DrawWave(const WaveState&, PictureControl&) {}

}  // namespace kelvorin
