#include "SmoothScale.h"

#include "Exceptions.h"

void ScaleSmooth(const TBitmap&, int, int, int, int, TBitmap&) {
    throw Exception("smooth scaling is not built yet");
}
