#pragma once

class TBitmap;

// Fills the whole of target, at the size it already has, with the photo's
// pixels (x, y, columns, rows) scaled to it, each axis on its own: Lanczos 3
// in linear light (libvips), the result rounded back to 8-bit sRGB. The cut
// may reach past the photo's edges; pixels there read as black, as they do
// for the nearest-neighbour trimming. Up- and down-scaling alike.
//
// Memory: the photo is read in place, strip by strip, never copied; what is
// held beyond the photo and target is a few strips of the cut in linear light
// and the result as packed 8-bit RGB (3 bytes a target pixel).
//
// An empty cut raises EInvalidOperation; a failure inside libvips raises
// Exception with libvips' message, and target is left as it was.
void ScaleSmooth(const TBitmap& photo, int x, int y, int columns, int rows, TBitmap& target);
