#pragma once

#include "platform/pictures/large_image.h"
