#pragma once

#include "platform/pictures/bmp.h"
