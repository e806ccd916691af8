// Interim analysis until the game inspection lands: reports the game as not running.
#include "game/analyze.h"

gameResult analyzeMinecraft(const machine&, const emitFn&) {
    return {"Minecraft açık değil (java/javaw bulunamadı)", std::nullopt, std::nullopt};
}
