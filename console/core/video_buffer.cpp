#include "console/core/video_buffer.h"

VideoMemory video;
