/* A frame-hook module for the tests: inverts the luma plane of 8-bit
   planar YUV pictures. */
#include <stdint.h>

typedef struct {
  uint8_t* data[4];
  int linesize[4];
} Picture;

int Configure(void** ctx, int argc, char** argv) {
  (void)argc;
  (void)argv;
  *ctx = 0;
  return 0;
}

void Process(void* ctx, Picture* picture, int pixelFormat, int width, int height, int64_t pts) {
  (void)ctx;
  (void)pixelFormat;
  (void)pts;
  for (int y = 0; y < height; ++y) {
    uint8_t* row = picture->data[0] + y * picture->linesize[0];
    for (int x = 0; x < width; ++x) row[x] = (uint8_t)(255 - row[x]);
  }
}
