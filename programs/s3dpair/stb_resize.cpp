// The one compiled copy of stb_image_resize (Debian's libstb-dev ships it
// as a header; the Windows build compiles it from the same header).
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include <stb_image_resize.h>
