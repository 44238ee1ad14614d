#pragma once

#include "platform/pictures/image_pixels.h"
